#pragma once
// Ferramentas → "Senha do banco de dados": gives the local catalogue file a password of the user's own,
// changes it, or goes back to the program's default one. The work is zel::changeCataloguePassword
// (data/cataloguepassword.h); this asks the person through the dialogs seam.

class QWidget;

namespace zel::senha {

void senhaDoBanco(QWidget *owner);

}  // namespace zel::senha
