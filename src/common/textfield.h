#pragma once
// What every text field of the program takes: text as typed, without control
// characters, and, in the editable drop-downs, without inline completion.
//
// A U+0000 or another control character (U+0000..U+001F, U+007F..U+009F) is
// dropped when it is typed, pasted or set: the lists keep their rows as
// separated text and the store's text functions read whole values, so such a
// character would shift a row's cells and hide it from a filter. Nothing a
// person means to type is lost (Tab and Enter still move on and confirm).

#include <QString>

class QComboBox;
class QLineEdit;

namespace zel {

// Drops control characters from everything the field receives.
void keepOutControls(QLineEdit *edit);
// An editable drop-down: no control characters, and what is typed stays as
// typed ("Ana" + Tab stays "Ana" even when "Ana Maria" is offered).
void typedAsIs(QComboBox *combo);
// Fills a field with text the program gives (a stored record, a path): the cursor goes to the start, so
// the field shows the text's beginning however long it is (setText alone leaves it at the end).
void showText(QLineEdit *edit, const QString &text);
void showText(QComboBox *combo, const QString &text);
// The text without its control characters: for text that comes from elsewhere (the input box).
QString withoutControls(QString text);

}  // namespace zel
