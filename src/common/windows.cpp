#include "common/windows.h"

#include "data/location.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>

namespace zel {

void loadBackground(QWidget *window)
{
    QPixmap picture(pictureFile(QStringLiteral("fundo.gif")));
    if (picture.isNull())
        return;
    QPalette p = window->palette();
    p.setBrush(QPalette::Window, QBrush(picture));
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

namespace {

// Opening a drop-down list, a date picker's calendar or a context menu is no
// loss of focus: the field gets its focus back when the pop-up closes.
bool openingPopup(const QFocusEvent *e)
{
    return e->reason() == Qt::PopupFocusReason || QApplication::activePopupWidget();
}

class FocusColour final : public QObject {
public:
    FocusColour(QWidget *field, QColor normal) : QObject(field), m_field(field), m_normal(normal)
    {
        setColour(m_normal);
        field->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn && !readOnly())
            setColour(QColor(255, 255, 192));
        else if (e->type() == QEvent::FocusOut && !openingPopup(static_cast<QFocusEvent *>(e)))
            setColour(m_normal);
        return false;
    }

private:
    // The pale yellow says "you are typing here": a field that cannot be changed never takes it.
    bool readOnly() const
    {
        if (auto *edit = qobject_cast<QLineEdit *>(m_field))
            return edit->isReadOnly();
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(m_field))
            return spin->isReadOnly();
        return false;
    }

    // Only the enabled groups take the colour: a disabled field keeps the style's disabled look, as a
    // disabled drop-down beside it does.
    void setColour(const QColor &c)
    {
        QPalette p = m_field->palette();
        p.setColor(QPalette::Active, QPalette::Base, c);
        p.setColor(QPalette::Inactive, QPalette::Base, c);
        m_field->setPalette(p);
        if (auto *combo = qobject_cast<QComboBox *>(m_field); combo && combo->lineEdit())
            combo->lineEdit()->setPalette(p);
    }
    QWidget *m_field;
    QColor m_normal;
};

class EnterAsTab final : public QObject {
public:
    EnterAsTab(QWidget *field, bool swallow) : QObject(field), m_field(field), m_swallow(swallow)
    {
        field->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        QWidget *next = m_field->nextInFocusChain();
        // Skips the field's own parts (the line edit of a drop-down list or of a date picker).
        while (next && next != m_field &&
               (m_field->isAncestorOf(next) ||
                !(next->focusPolicy() & Qt::TabFocus && next->isEnabled() && next->isVisible())))
            next = next->nextInFocusChain();
        if (next)
            next->setFocus(Qt::TabFocusReason);
        return m_swallow;
    }

private:
    QWidget *m_field;
    bool m_swallow;
};

}  // namespace

void installFocusColour(QWidget *field, const QColor &normal) { new FocusColour(field, normal); }

void installEnterAsTab(QWidget *field, bool swallow) { new EnterAsTab(field, swallow); }

}  // namespace zel
