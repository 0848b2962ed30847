#include "window/scintilladocument.h"

#include "window/listpane.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A loader made away from the window holds its text, grows as pieces come,
// and its document shows the bytes in a pane.
TEST(ScintillaDocument, ALoaderBecomesADocumentWithItsText)
{
    DocumentMaker maker;
    Loader loader = maker.make(16);
    ASSERT_TRUE(loader);
    EXPECT_TRUE(loader.add(std::string("a\0b", 3)));
    EXPECT_TRUE(loader.add(std::string(100000, 'x')));
    Loader moved = std::move(loader);
    EXPECT_FALSE(loader);
    ListPane pane;
    void *document = moved.intoDocument();
    EXPECT_FALSE(moved);
    pane.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0, document);
    pane.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, document);
    EXPECT_EQ(pane.wholeText(), std::string("a\0b", 3) + std::string(100000, 'x'));
}

// A document readied while empty arrives in the asked code page, and one
// indexed once built, with a line character index that counts characters:
// the pane that takes it over has nothing left to work out.
TEST(ScintillaDocument, ADocumentArrivesInItsCodePageAndWithItsCharacterIndex)
{
    using Sci = QsciScintillaBase;
    // Two lines of 3 and 2 characters; a four-byte character counts once.
    const std::string text = "\xe4\xb8\xad\xff" "a\r\n\xf0\x9d\x84\x9e" "b";
    struct Case {
        unsigned codePage;
        bool index;
    };
    for (const Case c : {Case{Sci::SC_CP_UTF8, true}, Case{Sci::SC_CP_UTF8, false}, Case{936, false}}) {
        SCOPED_TRACE(c.codePage + c.index);
        DocumentMaker maker;
        Loader loader = maker.make(16);
        ASSERT_TRUE(loader);
        maker.ready(loader, c.codePage);
        ASSERT_TRUE(loader.add(text.substr(0, 5)));
        ASSERT_TRUE(loader.add(text.substr(5)));
        if (c.index)
            maker.indexCharacters(loader, [] {});
        Sci view;
        void *document = loader.intoDocument();
        view.SendScintilla(Sci::SCI_SETDOCPOINTER, 0, document);
        view.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0, document);
        EXPECT_EQ(view.SendScintilla(Sci::SCI_GETCODEPAGE), static_cast<long>(c.codePage));
        EXPECT_EQ(view.SendScintilla(Sci::SCI_GETLINECOUNT), 2);
        EXPECT_EQ(view.SendScintilla(Sci::SCI_GETLINECHARACTERINDEX),
                  c.index ? Sci::SC_LINECHARACTERINDEX_UTF32 : Sci::SC_LINECHARACTERINDEX_NONE);
        if (c.index) {
            EXPECT_EQ(view.SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, 1, Sci::SC_LINECHARACTERINDEX_UTF32), 5);
            EXPECT_EQ(view.SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, 2, Sci::SC_LINECHARACTERINDEX_UTF32), 7);
        }
    }
}

} // namespace
