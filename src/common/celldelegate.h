#pragma once
// How the lists draw their cells: CellDelegate, pixel for pixel what the style's item delegate draws but
// laying each text out once (see celldelegate.cpp). listRowHeight and setListDelegate, its public face,
// are declared in listmodel.h.

class QAbstractItemDelegate;
class QObject;

namespace zel {

// A new cell delegate, for the list factories.
QAbstractItemDelegate *newCellDelegate(QObject *parent);

}  // namespace zel
