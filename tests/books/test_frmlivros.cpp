// The book list window: its ordering strip and long texts in the editor it opens. Layout, ordering, totals,
// edit and removal, failures are the shared tests of tests/catalogues/test_listwindow.cpp.
#include "books/frmcadlivro.h"
#include "books/frmlivros.h"
#include "common/windows.h"
#include "support/catalogtraits.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>

using namespace zel;
using namespace zel::test;

class BookList : public BookTest {};

// The ordering strip of the book list is pale yellow, unlike the media list's.
TEST_F(BookList, OrderingStripIsPaleYellow)
{
    auto *w = openWindow<frmlivros>();
    auto *strip = child<QRadioButton>(w, "optdata")->parentWidget();
    EXPECT_EQ(strip->palette().color(QPalette::Window), QColor(255, 255, 192));
    EXPECT_TRUE(strip->autoFillBackground());
    EXPECT_TRUE(dialogs.calls().empty());
}

// A book opened from the list shows the beginning of every field, however long its text, and the typing
// starts in the first field that can be changed.
TEST_F(BookList, EditorShowsTheBeginningOfLongTexts)
{
    const QString title = QStringLiteral(
        "Dicionário Etimológico Nova Fronteira da Língua Portuguesa, segunda edição revista e acrescida "
        "de um suplemento, com um Amplo Glossário");
    const QString author = QStringLiteral("Antônio Geraldo da Cunha e colaboradores da Academia Brasileira de Letras");
    const QString comment = QStringLiteral("Edição revista e ampliada, com índice remissivo, bibliografia e Glossário");
    addBook({"7", "2020-03-04", "978-85-86368-63-5 ", title, author + " ", "Lexikon ", "Referência ", "Português ",
             "839 ", "2010 ", comment + " "});
    auto *w = openWindow<frmlivros>();
    w->carregarDados();
    selectCode(w, "7");
    ASSERT_TRUE(doubleClickCurrentRow(child<QTreeView>(w, "lstlista")));
    auto *editor = existingWindow<frmcadlivro>();
    ASSERT_TRUE(editor);
    activate(editor);

    auto *txtitulo = editor->findChild<QLineEdit *>("txtitulo");
    ASSERT_EQ(txtitulo->text(), title);
    ASSERT_GT(txtitulo->fontMetrics().horizontalAdvance(title), txtitulo->width()) << "longer than the field shows";
    int filled = 0;
    for (QLineEdit *e : editor->findChildren<QLineEdit *>()) {
        if (e->text().isEmpty())
            continue;
        ++filled;
        EXPECT_EQ(e->cursorPosition(), 0) << e->objectName().toStdString() << " " << e->text().toStdString();
    }
    EXPECT_GE(filled, 10);

    auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(focused);
    EXPECT_FALSE(focused->isReadOnly()) << focused->objectName().toStdString();
    EXPECT_NE(focused->palette().color(QPalette::Base), QColor(224, 224, 224));
}
