#pragma once
// The extension rule as a table, for the rule itself and for the export that
// applies it: a name keeps its end when its last three bytes are "txt" in any
// mix of ASCII case, otherwise ".txt" is added; only ASCII letters fold, and a
// name shorter than three bytes always gets ".txt".

struct TxtNameCase {
    const char *chosen;
    const char *written;
};

inline constexpr TxtNameCase kTxtNameCases[] = {
    {"new", "new.txt"},
    {"new.txt", "new.txt"},
    {"new.TXT", "new.TXT"},
    {"new.Txt", "new.Txt"},
    {"mytxt", "mytxt"},
    {"txt", "txt"},
    {"new.doc", "new.doc.txt"},
    {"a.ext", "a.ext.txt"},
    {"a.tet", "a.tet.txt"},
    {"a.txs", "a.txs.txt"},
    {"new.txt ", "new.txt .txt"},
    {"新.ｔｘｔ", "新.ｔｘｔ.txt"},
    {"a.t\xc3\xa4t", "a.t\xc3\xa4t.txt"},
    {"c:\\x", "c:\\x.txt"}, // no separators but "/" on this system
    {"xt", "xt.txt"},
    {"t", "t.txt"},
};
