// Entry fields turn pale yellow while they hold the focus.
#include "common/windows.h"
#include "support/testenv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using zel::test::AppTest;

class FocusColour : public AppTest {};

TEST_F(FocusColour, YellowWhileFocusedAndWhileItsListIsOpen)
{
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
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto colour = [](QWidget *w) { return w->palette().color(QPalette::Base); };

    combo->setFocus();
    EXPECT_EQ(colour(combo), yellow);
    EXPECT_EQ(colour(edit), QColor(Qt::white));

    combo->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }));
    EXPECT_EQ(colour(combo), yellow) << "the open list belongs to the field";
    combo->hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }));
    EXPECT_EQ(colour(combo), yellow);

    edit->setFocus();
    EXPECT_EQ(colour(edit), yellow);
    EXPECT_EQ(colour(combo), QColor(Qt::white)) << "a real loss of focus";
}
