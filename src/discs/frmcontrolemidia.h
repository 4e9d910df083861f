#pragma once
// The disc catalogue window: a side menu and four panels (information,
// search, include, disc list) sharing one area, one visible at a time.

#include <QWidget>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class QTreeView;

namespace zel {
class Connection;
class RowBatch;
class ListModel;
}

class frmcontrolemidia final : public QWidget {
    Q_OBJECT
public:
    explicit frmcontrolemidia(QWidget *parent = nullptr);
    ~frmcontrolemidia() override;

    // Side menu.
    QFrame *picmenu;
    QLabel *Label1;
    QPushButton *cmdprincipalm;
    QPushButton *cmdlocalizarm;
    QPushButton *cmdincluirm;
    QPushButton *cmdlistam;

    // Information panel.
    QFrame *picprincipal;
    QLabel *lblprincipal;
    QLabel *lblinformacoes, *lblinformacoestexto;
    QLabel *lblinfolista, *lblinfolistatexto;
    QLabel *lblinfoincluir, *lblinfoincluirtexto;
    QLabel *lblinfolocalizar, *lblinfolocalizartexto;

    // Include panel.
    QFrame *picincluir;
    QLabel *lblincluir;
    QComboBox *driverlocal;
    QPushButton *cmdpasta;  // picks any folder (a mounted disc image, a copied disc) as the disc
    QLineEdit *txtititulo;
    QLineEdit *txticomentario;
    QComboBox *cboidados;
    QPushButton *cmdiinluir;
    QPushButton *cmdverificar;
    QTreeView *lstarquivoinc;
    QLabel *lblstat;
    QPushButton *cmdihtml;
    QPushButton *cmditxt;
    QPushButton *cmdiimprimir;

    // Disc list panel.
    QFrame *piclista;
    QLabel *lbllista;
    QListWidget *lstcds;
    QTreeView *lstcdsarquivos;
    QLabel *lblarquivosnocd;
    QPushButton *cmdcremover;
    QPushButton *cmdeditarcd;
    QPushButton *cmdcsalvarhtml;
    QPushButton *cmdcsalvartxt;
    QPushButton *cmdcimprimir;

    // Search panel.
    QFrame *piclocalizar;
    QLabel *lbllocalizar;
    QLineEdit *txtlnome;
    QLineEdit *txtltitulo;
    QLineEdit *txtlcomentarios;
    QComboBox *cboldados;
    QPushButton *cmdlocalizar;
    QPushButton *cmdlexibirtudo;
    QPushButton *cmdllimpar;
    QTreeView *lstlocalizar;

    // Public operations.
    void listaDEcd();
    void CadastrarArquivos();
    void carregarlista();
    void carregarloc();

    // The chosen drive's root, and choosing any folder as the disc.
    QString chosenRoot() const;
    void chooseFolder(const QString &folder);

    zel::ListModel *includeModel() const { return m_incluir; }
    zel::ListModel *discFilesModel() const { return m_arquivos; }
    zel::ListModel *searchModel() const { return m_localizar; }
    // True while an include, verify or listing runs.
    bool busy() const { return m_busy; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Busy;
    enum class Panel { Principal, Localizar, Incluir, Lista };
    void showPanel(Panel panel);
    void buildMenu();
    void buildPrincipal();
    void buildIncluir();
    void buildLista();
    void buildLocalizar();
    void fillDrives();
    // Offers the volumes mounted now (and the folders chosen before), keeping the chosen one when it is still there.
    void refreshDrives();
    // Right before a walk: the chosen drive is still mounted (or the chosen folder still there).
    bool driveStillThere();
    // Tells how many folders and files the last walk could not read, and where.
    void noteUnreadable(const QString &title);
    // Runs once an operation has ended: a disc list reload asked for meanwhile, then
    // the files of the disc chosen meanwhile.
    void afterBusy();
    void followSelection();

    void incluir();
    void verificar();
    bool walkAndList(bool include);
    // Writes the include list as one disc with these values, on a connection of
    // its own; sets lblstat to the outcome. newTitle: the title must still be free.
    // False when not every row was written.
    bool gravar(const QString &title, const QString &dataType, const QString &comment, bool newTitle);
    void listarArquivos(QListWidgetItem *item);
    void exibirTudo();
    void localizar();
    // Fills the search result from a reading of arquivos: Exibir Tudo (everything) or Localizar.
    void showFound(const std::function<zel::RowBatch(zel::Connection &, const std::function<bool()> &)> &read,
                   bool everything);
    void limpar();
    void editarCd();
    void removerCd();
    // The exports of the two file lists (include: lstarquivoinc; otherwise lstcdsarquivos).
    void salvarLista(bool include, bool html);
    void imprimirLista(bool include);
    QString selectedTitle() const;

    zel::ListModel *m_incluir;
    zel::ListModel *m_arquivos;
    zel::ListModel *m_localizar;
    bool m_busy = false;
    bool m_closeAsked = false;  // closed while busy: closes when the operation ends
    bool m_listaPending = false;  // listaDEcd asked for while another operation ran
    QString m_listedTitle;        // the disc last listed, or tried to be
    QString m_shownTitle;         // the disc whose files lstcdsarquivos shows
    QString m_titleBeforePress;   // the disc chosen when the mouse was pressed on lstcds
    QString m_lastExport;         // the file the last export was saved to: the save dialog starts there
    QStringList m_chosenFolders;  // folders chosen as the disc with "..."
    QTimer *m_driveTimer = nullptr;
    size_t m_unreadable = 0;      // folders and files the last walk could not read
    QStringList m_unreadablePaths;
};
