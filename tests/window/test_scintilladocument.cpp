#include "window/scintilladocument.h"

#include "window/listpane.h"

#include <Qsci/qsciglobal.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Fails when QScintilla changes: its Scintilla's loader interface must then be
// read again; the header says what depends on it.
TEST(ScintillaDocument, TheLoaderInterfaceIsTheOneOfTheQScintillaItWasReadFrom)
{
    EXPECT_STREQ(QSCINTILLA_VERSION_STR, kScintillaCheckedAgainst)
        << "the loader interface was read from QScintilla " << kScintillaCheckedAgainst
        << ": see src/window/scintilladocument.h";
}

// A loader made away from the window holds its text, grows as pieces come,
// and its document shows the bytes in a pane.
TEST(ScintillaDocument, ALoaderBecomesADocumentWithItsText)
{
    DocumentMaker maker;
    Loader loader = maker.make(16, std::string("a\0b", 3));
    ASSERT_TRUE(loader);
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

} // namespace
