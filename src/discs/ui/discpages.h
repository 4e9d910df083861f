#pragma once
// The four pages of the disc window (frmcontrolemidia): information, search,
// include and disc list. Each page owns its controls and offers the window
// what its operations read and show; the operations themselves, the busy
// state and the file lists' models belong to the window.

#include "discs/store/discstore.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTableView;

namespace zel {
class ListModel;
}

namespace zel::discs {

// The editable data-type drop-down of the search and include pages and of the disc editor:
// "Programas", "Backup", "Músicas", "VideoClips", "Misto", none chosen, initial as its text.
QComboBox *dataTypeBox(QWidget *parent, const char *name, const QString &initial);

// Fields disabled for the length of an operation that relies on their values.
class LockedWhile {
public:
    explicit LockedWhile(std::initializer_list<QWidget *> widgets);
    ~LockedWhile();
    LockedWhile(const LockedWhile &) = delete;
    LockedWhile &operator=(const LockedWhile &) = delete;

private:
    QList<QPointer<QWidget>> m_widgets;
};

// "Menu Principal": what each part of the window is for.
class InfoPage final : public QFrame {
    Q_OBJECT
public:
    explicit InfoPage(QWidget *parent);

private:
    QLabel *lblprincipal;
    QLabel *lblinformacoes, *lblinformacoestexto;
    QLabel *lblinfolista, *lblinfolistatexto;
    QLabel *lblinfoincluir, *lblinfoincluirtexto;
    QLabel *lblinfolocalizar, *lblinfolocalizartexto;
};

// "Localizar Arquivo": the criteria and the result list.
class SearchPage final : public QFrame {
    Q_OBJECT
public:
    SearchPage(ListModel *found, QWidget *parent);
    Criteria criteria() const;
    // Empties the criteria in the screen's order (comments, title, data type, name); withResult also
    // empties the result list, right after the title ("Limpar").
    // Off while another operation of the window runs (a search reading its rows among them).
    void setOperationsEnabled(bool on);
    void clear(bool withResult);
    // Lays the result list out now that a load has filled it, before the events the loading dialog lets
    // run: they would paint it before the view's own delayed layout, and again after it.
    void layOutFound();
    // Says under the result that the catalogue may have changed since it was found (or says nothing).
    void setOutOfDate(bool outOfDate);
    // Says under the result that rows of it could not be read, the server's connection lost (or nothing).
    void setConnectionLost(bool lost);

Q_SIGNALS:
    void localizarClicked();
    void exibirTudoClicked();
    void limparClicked();

private:
    QLabel *lbllocalizar;
    QLineEdit *txtlnome;
    QLineEdit *txtltitulo;
    QLineEdit *txtlcomentarios;
    QComboBox *cboldados;
    QPushButton *cmdlocalizar;
    QPushButton *cmdlexibirtudo;
    QPushButton *cmdllimpar;
    QTableView *lstlocalizar;
    QLabel *lbldesatualizada;
    QLabel *lblconexaoperdida;
    ListModel *m_found;
};

// "Incluír CD/DVD": the drive (or a folder or disc image chosen with "..."), the disc's values, the
// include list and its exports.
class IncludePage final : public QFrame {
    Q_OBJECT
public:
    IncludePage(ListModel *files, QWidget *parent);

    QString title() const;
    QString comment() const;
    QString dataType() const;
    // "Incluir o conteúdo de arquivos compactados": the entries of the archives met are listed too.
    bool archiveContents() const;
    void focusTitle();
    // The title, comment and data type stay as they are while the returned lock lives.
    [[nodiscard]] LockedWhile lockFields();

    // The chosen drive's root (or the chosen folder or image).
    QString chosenRoot() const;
    // Offers the volumes mounted now (and the folders chosen before), keeping the chosen one when it is still there.
    void refreshDrives();
    // Right before a walk: the chosen drive is still mounted (or the chosen folder still there).
    bool driveStillThere();

    QString status() const;
    void setStatus(const QString &text);
    // The include list's current row (as the write goes on) and its selected row (as an export goes on).
    void setCurrentRow(int row);
    void selectRow(int row);
    // Include, verify, the exports, "..." and the archive box wait while another operation runs.
    void setOperationsEnabled(bool on);

Q_SIGNALS:
    void incluirClicked();
    void verificarClicked();
    void htmlClicked();
    void textClicked();
    void printClicked();

private:
    void fillDrives();
    void chooseFolder(const QString &folder);

    QLabel *lblincluir;
    QComboBox *driverlocal;
    QPushButton *cmdpasta;  // a folder (a mounted disc image, a copied disc) or a disc image file as the disc
    QLineEdit *txtititulo;
    QLineEdit *txticomentario;
    QComboBox *cboidados;
    QCheckBox *chkcompactados;
    QPushButton *cmdiinluir;
    QPushButton *cmdverificar;
    QTableView *lstarquivoinc;
    QLabel *lblstat;
    QPushButton *cmdihtml;
    QPushButton *cmditxt;
    QPushButton *cmdiimprimir;
    QStringList m_chosenFolders;  // folders and images chosen as the disc with "..."
};

// "Lista de CD/DVD": the catalogued discs, the files of the chosen one, editing, removal and exports.
class ListPage final : public QFrame {
    Q_OBJECT
public:
    ListPage(ListModel *files, QWidget *parent);

    QString selectedTitle() const;
    void setTitles(const QStringList &titles);
    QString fileCount() const;
    void setFileCount(const QString &text);
    // The file list laid out now that a load has filled it (as SearchPage::layOutFound).
    void layOutFiles();
    void selectRow(int row);
    // The exports and "Atualizar cd/dvd" wait while another operation runs.
    void setOperationsEnabled(bool on);

Q_SIGNALS:
    // The chosen disc's files are wanted: another disc was chosen (mouse or keyboard), or the chosen
    // one was clicked again.
    void filesWanted();
    // "Atualizar cd/dvd": the chosen disc is to be compared with what root (a drive, folder or image)
    // holds now.
    void atualizarWanted(const QString &root);
    void editarClicked();
    void removerClicked();
    void htmlClicked();
    void textClicked();
    void printClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // "Atualizar cd/dvd" is offered while a disc is chosen and no operation runs.
    void enableUpdate();
    // Its menu: the drives mounted now, then a folder or an image picked as "..." picks them.
    void fillUpdateMenu();

    QLabel *lbllista;
    QSplitter *splcds;  // between the disc titles and the files
    QListWidget *lstcds;
    QTableView *lstcdsarquivos;
    QLabel *lblarquivosnocd;
    QPushButton *cmdcremover;
    QPushButton *cmdeditarcd;
    QPushButton *cmdatualizar;
    QPushButton *cmdcsalvarhtml;
    QPushButton *cmdcsalvartxt;
    QPushButton *cmdcimprimir;
    QString m_titleBeforePress;  // the disc chosen when the mouse was pressed on lstcds
    QString m_updateStart;  // where the folder picker and the image dialog of "Atualizar cd/dvd" start
    bool m_operationsOn = true;
};

}  // namespace zel::discs
