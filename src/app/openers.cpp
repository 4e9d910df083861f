/*
 * Maps the main window's menu actions to windows. Most openers open one window type through
 * openWindow, or hand over to a window's or module's own entry point. The lookup openers search a
 * static table for the menu name. On a match they open the lookup window, set its caption, show
 * the named panel alone and run its load member, in that order.
 */
#include "app/openers.h"

#include "app/backup.h"
#include "app/frmrede.h"
#include "app/senha.h"
#include "books/frmcadlivro.h"
#include "books/frmcadlivroR.h"
#include "books/frmlivros.h"
#include "common/lookuppanel.h"
#include "common/windows.h"
#include "discs/ui/frmcontrolemidia.h"
#include "discs/ui/frmduplicados.h"
#include "media/frmcadcdR.h"
#include "media/frmcd.h"
#include "reports/estatisticas.h"
#include "reports/frmconfigret.h"
#include "reports/frmestcd.h"
#include "reports/frmestcddvd.h"
#include "reports/frmestlivro.h"
#include "reports/frmrelatorio.h"
#include "tools/frmjurosdesconto.h"

#include <QString>
#include <cstring>

namespace zel::open {

void mediaList() { openWindow<frmcd>(); }

namespace {

// A lookup list as its main menu item opens it: caption, panel and load operation.
template <typename W>
struct LookupOpening {
    // Menu item name, compared with strcmp against the name passed in.
    const char *menu;
    const char *caption;
    // Pointer to W's panel member, read on the window once it is open.
    zel::LookupPanel *W::*panel;
    // Member function of W, run after the panel is shown.
    void (W::*load)();
};

// Shows the window, sets its caption, shows the list's panel alone and loads it, in that order.
template <typename W, size_t N>
void openLookup(const LookupOpening<W> (&openings)[N], const char *menu)
{
    // Linear search in which the first entry with an equal menu name wins; an unmatched name opens
    // no window.
    for (const LookupOpening<W> &o : openings) {
        if (std::strcmp(o.menu, menu) != 0)
            continue;
        W *w = openWindow<W>();
        // Captions are read as UTF-8 because some of them hold accented letters.
        w->setWindowTitle(QString::fromUtf8(o.caption));
        w->mostrarPainel(w->*o.panel);
        (w->*o.load)();
        return;
    }
}

}  // namespace

void mediaLookup(const char *menu)
{
    // Static, so the table is built once; each entry binds one menu name to a panel and a load
    // function of frmcadcdR.
    static const LookupOpening<frmcadcdR> openings[] = {
        {"mnucadartcd", "Cadastro de Artistas - CD/DVD/VHS", &frmcadcdR::partistas, &frmcadcdR::carregarartista},
        {"mnucaddistcd", "Cadastro de Gravadoras/Distribuidoras - CD/DVD/VHS", &frmcadcdR::pdist,
         &frmcadcdR::carregarardist},
        {"mnucadgencd", "Cadastro de Gêneros - CD/DVD/VHS", &frmcadcdR::pgenero, &frmcadcdR::carregargenero},
        {"mnucaddir", "Cadastro de Diretor", &frmcadcdR::pdir, &frmcadcdR::carregardiretor},
    };
    openLookup(openings, menu);
}

void bookList() { openWindow<frmlivros>(); }

void bookEditorAdd() { frmcadlivro::openForAdd(); }

void bookLookup(const char *menu)
{
    static const LookupOpening<frmcadlivroR> openings[] = {
        {"mnucadartlivro", "Cadastro de Autores - livros", &frmcadlivroR::frmautor, &frmcadlivroR::carregarAutor},
        {"mnucadeditoralivro", "Cadastro de Editoras - livro", &frmcadlivroR::peditora, &frmcadlivroR::carregarEditora},
        {"mnucadgenerolivro", "Cadastro de Gêneros - livro", &frmcadlivroR::pgenero, &frmcadlivroR::carregargenero},
    };
    openLookup(openings, menu);
}

void discCatalogue() { openWindow<frmcontrolemidia>(); }

void personalisedReport(bool books) { frmconfigret::abrir(books); }

void generalReport(bool books) { reports::geral(books ? reports::Kind::Books : reports::Kind::Media); }

void categoryStatistics(const char *menu)
{
    const reports::CategoryEntry *entry = reports::categoryEntry(menu);
    // A menu name with no statistics entry opens nothing.
    if (!entry)
        return;
    // The entry's books flag picks the window type. Both types are then used through the
    // CategoryWindow base, and the frmestcd pointer converts to it as the other branch's type.
    reports::CategoryWindow *w = entry->books ? static_cast<reports::CategoryWindow *>(openWindow<frmestlivro>())
                                              : openWindow<frmestcd>();
    w->mostrar(*entry);
}

void fileStatistics() { frmestcddvd::abrir(); }

void duplicateFiles() { frmduplicados::abrir(); }

void backup(QWidget *owner) { zel::backup::realizarBackup(owner); }

void restore(QWidget *owner) { zel::backup::restaurarBackup(owner); }

void networkSetting() { openWindow<frmrede>(); }

void cataloguePassword(QWidget *owner) { zel::senha::senhaDoBanco(owner); }

void interestCalculator() { openWindow<frmjurosdesconto>(); }

}  // namespace zel::open
