/*
 * Keeps control characters out of text fields. A validator strips them from whatever a line edit
 * receives, and withoutControls cleans text that arrives by other routes. typedAsIs turns off
 * inline completion on an editable drop-down and installs the validator on its line edit. showText
 * fills a field and puts the cursor at the start.
 */
#include "common/textfield.h"

#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

namespace zel {
namespace {

bool isControl(QChar c) { return c.category() == QChar::Other_Control; }

// Removes control characters, keeping the cursor where the user left it.
class NoControls final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        // Most input holds no control characters and is accepted untouched.
        if (std::none_of(input.cbegin(), input.cend(), isControl))
            return Acceptable;
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (isControl(input.at(i))) {
                // Each character removed before the cursor moves it one place left: "a\x01b" with
                // pos 3 becomes "ab" with pos 2.
                if (i < pos)
                    --newPos;
                continue;
            }
            kept.append(input.at(i));
        }
        input = kept;
        pos = newPos;
        return Acceptable;
    }
    void fixup(QString &input) const override { input.removeIf(isControl); }
};

}  // namespace

QString withoutControls(QString text)
{
    text.removeIf(isControl);
    return text;
}

void keepOutControls(QLineEdit *edit)
{
    // A field that already has a validator keeps it. The new one is parented to the edit and is
    // deleted with it.
    if (edit && !edit->validator())
        edit->setValidator(new NoControls(edit));
}

void showText(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
}

void showText(QComboBox *combo, const QString &text)
{
    combo->setEditText(text);
    if (QLineEdit *edit = combo->lineEdit())
        edit->setCursorPosition(0);
}

void typedAsIs(QComboBox *combo)
{
    if (!combo || !combo->isEditable())
        return;
    // Inline completion would replace "Ana" by the first name it begins; the drop-down still offers them all.
    combo->setCompleter(nullptr);
    keepOutControls(combo->lineEdit());
}

}  // namespace zel
