#pragma once
// The disc catalogue window: a side menu and four pages (information, search,
// include, disc list; discs/ui/discpages.h) in one stack, one shown at a time.
// The pages own their controls; the window runs the operations and keeps what
// several pages share: the file lists' models, the busy state and the write.

#include "discs/scan/disclisting.h"
#include "discs/ui/discmenu.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace zel {
class Connection;
class RowBatch;
class RowSource;
class ListModel;
namespace discs {
enum class IconCaller;
class InfoPage;
class FileListRun;
class IncludePage;
class OperationGate;
class ListPage;
class SearchPage;
}  // namespace discs
}  // namespace zel

class frmcontrolemidia final : public QWidget {
    Q_OBJECT
public:
    explicit frmcontrolemidia(QWidget *parent = nullptr);
    ~frmcontrolemidia() override;

    // Public operations.
    void listaDEcd();
    void CadastrarArquivos();
    void carregarlista();
    void carregarloc();

    zel::ListModel *includeModel() const { return m_incluir; }
    zel::ListModel *discFilesModel() const { return m_arquivos; }
    zel::ListModel *searchModel() const { return m_localizar; }
    // True while an include, verify or listing runs.
    bool busy() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    using Panel = zel::discs::DiscMenu::Page;
    void showPanel(Panel panel);
    // Runs once an operation has ended: a disc list reload deferred meanwhile, then
    // the files of the disc chosen meanwhile.
    void afterBusy();
    void followSelection();

    void incluir();
    void verificar();
    // Tells how many folders and files the last walk could not read, and where.
    void noteUnreadable(const QString &title);
    // Lists the chosen drive, folder or image into the include list. True when it was
    // listed to its end; the loading dialog is closed either way.
    bool walkAndList(bool include);
    // The same for any root into any list; onCancel runs when "Cancelar" stopped it.
    bool listRoot(const QString &root, bool there, zel::discs::IconCaller caller, zel::ListModel &list,
                  const std::function<void()> &onCancel, bool archives);
    // "Atualizar cd/dvd": the chosen disc compared with what root holds now and, once the user agrees,
    // its rows replaced.
    void atualizar(const QString &root);
    // Offers the removal of discs whose write never ended.
    void offerUnfinished(const QStringList &titles);
    // Writes the include list as one disc with these values, on a connection of
    // its own; sets lblstat to the outcome. newTitle: the title must still be free.
    // False when not every row was written.
    bool gravar(const QString &title, const QString &dataType, const QString &comment);
    void listarArquivos();
    void exibirTudo();
    void localizar();
    // Fills the search result from a reading of arquivos: Exibir Tudo (everything) or Localizar. read(connection,
    // tick, changed, shown) may hand the list over early through shown, then read on (allFilesOnDemand).
    using FoundReader = std::function<std::unique_ptr<zel::RowSource>(
        zel::Connection &, const std::function<bool()> &, std::function<void()>,
        const std::function<void(std::unique_ptr<zel::RowSource>)> &)>;
    void showFound(const FoundReader &read, bool everything);
    // The found list's rows could not be read, the server's connection lost: says so, and asks every few
    // seconds whether the server answers again; once it does, the connection is made again and the rows read.
    void connectionLost();
    void askServer();
    void serverBack();
    static constexpr int kServerWatchMs = 2000;
    void limpar();
    void editarCd();
    void removerCd();
    // The exports of the two file lists (include: lstarquivoinc; otherwise lstcdsarquivos).
    void salvarLista(bool include, bool html);
    void imprimirLista(bool include);
    void selectFileRow(bool include, int row);

    zel::discs::DiscMenu *picmenu;

    QStackedWidget *m_pages;
    zel::discs::InfoPage *m_principal;
    zel::discs::SearchPage *m_search;
    zel::discs::IncludePage *m_include;
    zel::discs::ListPage *m_list;

    zel::ListModel *m_incluir;
    zel::ListModel *m_arquivos;
    zel::ListModel *m_localizar;
    quint64 m_foundRead = 0;  // counts the searches, so that a late word from an earlier list is dropped
    zel::discs::OperationGate *m_gate;  // the running operation, a close or reload asked for meanwhile
    QString m_listedTitle;  // the disc last listed, or tried to be
    QString m_shownTitle;  // the disc whose files lstcdsarquivos shows
    std::unique_ptr<zel::discs::FileListRun> m_exports;  // saving and printing the two file lists
    QTimer *m_driveTimer = nullptr;
    size_t m_unreadable = 0;  // folders and files the last walk could not read
    QStringList m_unreadablePaths;
    zel::discs::ListingGaps m_gaps;  // of the last walk, for an update
    bool m_replaceUnfinished = false;  // the include agreed to replace an unfinished disc of its title
    QSet<QString> m_offeredUnfinished;  // unfinished discs already offered for removal
    QTimer *m_serverWatch = nullptr;  // while the found list waits for the server's connection
    bool m_askingServer = false;
};
