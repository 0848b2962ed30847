#include "window/qtfiledialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>

#include <gtest/gtest.h>

#include <string>

namespace {

// Fails when a Qt release has renamed a private part of its file dialog; the
// header says what the program loses then.
TEST(QtFileDialogParts, AreWhereTheyWereInTheQtTheyWereCheckedAgainst)
{
    const std::string versions = std::string("the names were read from Qt ") + kQtFileDialogCheckedAgainst +
                                 "; this is Qt " + qVersion() + ": see src/window/qtfiledialog.h";
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("a (*.a)"), QStringLiteral("b (*.b)")});

    EXPECT_NE(nameFieldOf(dialog), nullptr) << "the file-name field is gone; " << versions;
    ASSERT_NE(typeBoxOf(dialog), nullptr) << "the list of file types is gone; " << versions;
    EXPECT_EQ(typeBoxOf(dialog)->count(), 2) << versions;
    EXPECT_NE(fileListOf(dialog), nullptr) << "the list of files is gone; " << versions;
    EXPECT_TRUE(keepTypedNameWhenFilterChanges(dialog)) << "the file-type handler is gone; " << versions;
}

} // namespace
