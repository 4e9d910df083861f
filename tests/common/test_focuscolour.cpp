// Entry fields turn pale yellow while they hold the focus.
#include "common/windows.h"
#include "support/testenv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using zel::test::AppTest;

class FocusColour : public AppTest {};

// Opening the combo box's list hands the keyboard focus to the list's own view, yet the field must
// stay yellow; only moving the focus to another field turns it white again.
TEST_F(FocusColour, YellowWhileFocusedAndWhileItsListIsOpen)
{
    // The colour expected in the Base role of a field that has the focus.
    const QColor yellow(255, 255, 192);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("Rock"), QStringLiteral("Samba")});
    auto *edit = new QLineEdit(&window);
    layout->addWidget(combo);
    layout->addWidget(edit);
    zel::installFocusColour(combo);
    zel::installFocusColour(edit);
    window.show();
    // Focus changes only take effect in the active window, so the test waits for activation before
    // calling setFocus.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Reads the Base role in the widget's current colour group, which is Active here because the
    // window is active and enabled.
    const auto colour = [](QWidget *w) { return w->palette().color(QPalette::Base); };

    combo->setFocus();
    EXPECT_EQ(colour(combo), yellow);
    EXPECT_EQ(colour(edit), QColor(Qt::white));

    combo->showPopup();
    // The popup may show after showPopup returns, so the test waits until its view is visible
    // before checking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }));
    EXPECT_EQ(colour(combo), yellow) << "the open list belongs to the field";
    combo->hidePopup();
    // Waits for the list to close, so the colour checked is the one left after the popup's focus
    // goes back to the field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }));
    EXPECT_EQ(colour(combo), yellow);

    edit->setFocus();
    EXPECT_EQ(colour(edit), yellow);
    EXPECT_EQ(colour(combo), QColor(Qt::white)) << "a real loss of focus";
}

// A disabled field is painted as the style paints a disabled drop-down, whatever colour the field takes when
// enabled, and the focus colour never reaches the disabled group.
TEST_F(FocusColour, DisabledFieldsKeepTheStylesDisabledColour)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // This combo box gets no focus colour, so its disabled Base is the reference colour every
    // disabled field must match.
    auto *plain = new QComboBox(&window);  // no focus colour: what the style gives
    plain->setEditable(true);
    auto *edit = new QLineEdit(&window);
    auto *tinted = new QLineEdit(&window);
    for (QWidget *w : {static_cast<QWidget *>(plain), static_cast<QWidget *>(edit), static_cast<QWidget *>(tinted)})
        layout->addWidget(w);
    zel::installFocusColour(edit);
    // The extra colour must not change the focus colour: both fields still turn the same yellow
    // below.
    zel::installFocusColour(tinted, QColor(224, 224, 224));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QColor styleDisabled = plain->palette().color(QPalette::Disabled, QPalette::Base);
    for (QLineEdit *field : {edit, tinted}) {
        field->setFocus();
        ASSERT_EQ(field->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 192));
        EXPECT_EQ(field->palette().color(QPalette::Disabled, QPalette::Base), styleDisabled);
    }
    // The focus goes back to edit before disabling, so disabling happens while a focus colour is
    // in effect.
    edit->setFocus();
    for (QWidget *w : {static_cast<QWidget *>(plain), static_cast<QWidget *>(edit), static_cast<QWidget *>(tinted)})
        w->setEnabled(false);
    for (QLineEdit *field : {edit, tinted}) {
        SCOPED_TRACE(field == edit ? "white" : "grey");
        const QColor disabled = field->palette().color(QPalette::Disabled, QPalette::Base);
        EXPECT_EQ(disabled, styleDisabled);
        EXPECT_NE(disabled, QColor(Qt::white));
        EXPECT_NE(disabled, QColor(255, 255, 192));
        // And so it is drawn: the field's inside has the disabled drop-down's colour.
        const QImage picture = field->grab().toImage();
        // The centre of an empty field shows only its background, so the pixel there is the Base
        // colour that is actually drawn.
        EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() / 2)), styleDisabled);
    }
}

// The pale yellow says "you are typing here": a read-only field never takes it.
TEST_F(FocusColour, ReadOnlyFieldsTakeNoFocusColour)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *shown = new QLineEdit(QStringLiteral("Título antigo"), &window);
    shown->setReadOnly(true);
    auto *typed = new QLineEdit(&window);
    layout->addWidget(shown);
    layout->addWidget(typed);
    zel::installFocusColour(shown);
    zel::installFocusColour(typed);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A real mouse click is used, and it does give the read-only field the focus, yet its Base
    // colour must stay white.
    QTest::mouseClick(shown, Qt::LeftButton);
    ASSERT_TRUE(shown->hasFocus());
    EXPECT_EQ(shown->palette().color(QPalette::Base), QColor(Qt::white));
    QTest::keyClick(shown, Qt::Key_Tab);
    ASSERT_TRUE(typed->hasFocus());
    EXPECT_EQ(typed->palette().color(QPalette::Base), QColor(255, 255, 192));
    // Backtab moves the focus back and checks that the field never turns yellow, even after focus
    // leaves a field that was yellow.
    QTest::keyClick(typed, Qt::Key_Backtab);
    ASSERT_TRUE(shown->hasFocus());
    EXPECT_EQ(shown->palette().color(QPalette::Base), QColor(Qt::white));
}
