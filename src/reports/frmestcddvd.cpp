/*
 * Shows catalogue-wide figures as caption/value label pairs: disc and file totals, database size
 * and location, the server connection, and file counts per type group. abrir keeps a single window
 * in its slot and calls carregarest, which fills every label under a loading dialog before the
 * window is first shown. carregarest runs the event loop while it works, so abrir and carregarest
 * both guard against being re-entered and against the window being destroyed in the meantime
 * (m_computed, m_ready, QPointer checks). imprimir prints the label texts as they currently stand
 * and does not query the database again.
 */
#include "reports/frmestcddvd.h"

#include "common/dialogs.h"
#include "common/frmcarregando.h"
#include "common/pump.h"
#include "common/shell.h"
#include "common/windows.h"
#include "common/transportlabel.h"
#include "data/catalog.h"
#include "data/serverdialect.h"
#include "data/textrules.h"
#include "reports/estatisticas.h"
#include "output/modimpressao.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

using zel::named;

namespace {

// For example, filesText(12) gives "12 arquivos".
QString filesText(qint64 n) { return QString::number(n) + QStringLiteral(" arquivos"); }

}  // namespace

frmestcddvd::frmestcddvd(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmestcddvd"));
    setWindowTitle(QStringLiteral("Estatísticas de arquivos em CD/DVD"));
    zel::loadBackground(this);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Image1 = named(new QLabel(this), "Image1");
    Image1->setPixmap(QIcon(QStringLiteral(":/icons/zelmora.svg")).pixmap(48, 48));
    lblestatisticas = named(new QLabel(QStringLiteral("Estatísticas"), this), "lblestatisticas");
    QFont heading = lblestatisticas->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 6);
    lblestatisticas->setFont(heading);
    top->addWidget(Image1);
    top->addWidget(lblestatisticas);
    top->addStretch();
    layout->addLayout(top);

    auto *grid = new QGridLayout;
    int row = 0;
    // Places a caption in column 0 and a named value label in column 1 of the current grid row,
    // then moves to the next row. It returns the value label so the caller can keep it as a
    // member. Values are plain text that the user can select with the mouse.
    auto pair = [&](const char *caption, const char *name, const char *value) {
        auto *c = new QLabel(QString::fromUtf8(caption), this);
        auto *v = named(new QLabel(QString::fromUtf8(value), this), name);
        v->setTextFormat(Qt::PlainText);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(c, row, 0);
        grid->addWidget(v, row, 1);
        ++row;
        return v;
    };
    lblcdsarq = pair("Total de cds cadastrados:", "lblcdsarq", "0 cds cadastrados");
    lblcontarquivos = pair("Total de arquivos cadastrados:", "lblcontarquivos", "0 arquivos cadastrados");
    lbltamanhobd = pair("Tamanho do banco de dados:", "lbltamanhobd", "0 bytes");
    lbllocalbd = pair("Local do banco de dados:", "lbllocalbd", "c:\\");
    lbllocalbd->setWordWrap(true);
    lblsegurancabd = pair("Conexão com o servidor:", "lblsegurancabd", "");
    lblsegurancabd->setWordWrap(true);
    // Only a catalogue on a server has a connection to show.
    m_transportCaption = qobject_cast<QLabel *>(grid->itemAtPosition(row - 1, 0)->widget());
    m_transportCaption->setObjectName(QStringLiteral("lblsegurancatitulo"));
    m_transportCaption->hide();
    lblsegurancabd->hide();
    lblaudioarq = pair("Total de arquivos de aúdio:", "lblaudioarq", "0 arquivos");
    lblimagensarq = pair("Total de arquivos de imagens:", "lblimagensarq", "0 arquivos");
    lblvideoarq = pair("Total de arquivos de vídeo:", "lblvideoarq", "0 arquivos");
    lblexearq = pair("Total de arquivos executáveis:", "lblexearq", "0 arquivos");
    lblziparq = pair("Total de arquivos ZIP:", "lblziparq", "0 arquivos");
    lbltxtarq = pair("Total de arquivos TXT:", "lbltxtarq", "0 arquivos");
    lbldocarq = pair("Total de arquivos DOC:", "lbldocarq", "0 arquivos");
    lblpdfarq = pair("Total de arquivos PDF:", "lblpdfarq", "0 arquivos");
    lbloutrosarq = pair("Outros arquivos:", "lbloutrosarq", "0 arquivos");
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    // The titles the computation collects; kept out of sight.
    lstcdslista = named(new QListWidget(this), "lstcdslista");
    // carregarest fills this list with the titles, and the number of items becomes the disc count
    // shown in lblcdsarq.
    lstcdslista->hide();

    auto *buttons = new QHBoxLayout;
    cmdimprimir = named(new QPushButton(QStringLiteral("Imprimir Relatório"), this), "cmdimprimir");
    cmdsair = named(new QPushButton(QStringLiteral("Sair"), this), "cmdsair");
    buttons->addWidget(cmdimprimir);
    buttons->addStretch();
    buttons->addWidget(cmdsair);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(cmdimprimir, &QPushButton::clicked, this, &frmestcddvd::imprimir);
    connect(cmdsair, &QPushButton::clicked, this, &QWidget::close);
    resize(560, 520);
}

frmestcddvd *frmestcddvd::abrir()
{
    // The slot holds the single window; because it is a QPointer it turns null once the window is
    // deleted on close.
    QPointer<frmestcddvd> &slot = zel::windowSlot<frmestcddvd>();
    if (slot) {
        // Open: shown again as it is. Still computing (the loading dialog lets events run): it shows itself.
        return slot->m_ready ? zel::openWindow<frmestcddvd>() : slot.data();
    }
    auto *w = new frmestcddvd;
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The slot is set before carregarest runs, so a call to abrir made while the event pump is
    // running finds this window instead of creating a second one.
    slot = w;
    const QPointer<frmestcddvd> self(w);
    // carregarest processes events, and those can destroy the window; if that happened, w dangles
    // and nothing more may be done with it.
    const bool computed = w->carregarest();
    if (!self)
        return nullptr;
    if (!computed) {
        // Deleting the window nulls the slot, so the next call to abrir starts over.
        delete w;
        return nullptr;
    }
    return zel::openWindow<frmestcddvd>();
}

bool frmestcddvd::carregarest()
{
    // m_computed is set before any work, so a second call, even one made while this one is pumping
    // events, returns m_ready, which is false until the figures are in place.
    if (m_computed)
        return m_ready;
    m_computed = true;

    // shown lives until the function returns, so the dialog stays up for the whole read; the error
    // path closes it explicitly before showing the message box.
    zel::LoadingDialog shown(
        QStringLiteral("Carregando estatisticas..."),
        QStringLiteral(" O software está carregando as estatisticas do banco de dados, por favor aguarde ..."));
    frmcarregando *dialog = shown.dialog();
    QFont size12 = dialog->lbltexto->font();
    size12.setPointSize(12);
    dialog->lbltexto->setFont(size12);
    // The read has no way to be interrupted, so no cancel button is offered.
    dialog->cmdcancelar->hide();
    const QPointer<frmestcddvd> self(this);
    // Lets the dialog paint before the blocking read; the events processed here may close this
    // window, which is why self is checked next.
    zel::EventPump().run();
    if (!self)
        return false;

    // A catalogue that cannot be opened has been reported: one failure, one box.
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        return false;
    zel::reports::FileFigures f;
    try {
        f = zel::reports::fileFigures(*db);
    } catch (const zel::DbError &e) {
        shown.close();
        zel::showError(nullptr, e.description());
        return false;
    }

    if (db->isServer()) {
        // The database on the server: its size as the server counts it, its address without a password.
        try {
            // PostgreSQL's pg_database_size reports the size of the current database in bytes, as
            // the server counts it.
            zel::Statement size(*db, "SELECT pg_database_size(current_database())");
            if (size.next())
                lbltamanhobd->setText(zel::sizeText(size.integer(0)));
        } catch (const zel::DbError &) {
            // The size is a courtesy: the figures above were read.
        }
        lbllocalbd->setText(zel::locationForDisplay(db->path()));
        zel::showTransport(lblsegurancabd, zel::connectionTransport(*db));
        // isVisibleTo(this) reports whether showTransport left the label visible relative to this
        // window, which is still hidden; plain isVisible would be false here.
        m_transportCaption->setVisible(lblsegurancabd->isVisibleTo(this));
    } else {
        // The database file in use, by the location setting; a file that cannot be read keeps "0 bytes".
        const QFileInfo file(zel::databasePath());
        if (file.isFile())
            lbltamanhobd->setText(zel::sizeText(file.size()));
        lbllocalbd->setText(QDir::toNativeSeparators(file.absoluteFilePath()));
    }

    lstcdslista->clear();
    // Label g receives f.groups[g], so the order of this array decides which figure each caption
    // shows.
    QLabel *const groups[zel::reports::kFileGroups] = {lblaudioarq, lblimagensarq, lblvideoarq, lblexearq,   lblziparq,
                                                       lbltxtarq,   lbldocarq,     lblpdfarq,   lbloutrosarq};
    if (f.files > 0) {
        lblcontarquivos->setText(filesText(f.files));
        lstcdslista->addItems(f.titles);
        // The disc count is the number of titles added, so three titles give "3 cds cadastrados".
        lblcdsarq->setText(QString::number(lstcdslista->count()) + QStringLiteral(" cds cadastrados"));
        for (int g = 0; g < zel::reports::kFileGroups; ++g)
            groups[g]->setText(filesText(f.groups[size_t(g)]));
    }
    // No file: the labels keep the texts they were made with ("0 cds cadastrados", "0 arquivos cadastrados",
    // "0 arquivos").
    m_ready = true;
    return true;
}

void frmestcddvd::imprimir()
{
    // The labels' texts as they stand: "Total de cds/dvds cadastrados: " is followed by "N cds cadastrados".
    auto text = [this](QLabel *frmestcddvd::*label) { return (this->*label)->text(); };
    zel::printing::runPrintout(this, [&](zel::printing::PrintDevice &p) {
        p.setFontSize(14);
        p.printLine(QString());
        p.printLine(zel::mainWindowCaption());
        p.printLine(QString());
        p.printLine(QStringLiteral("Estatísticas de arquivos em CD/DVD"));
        p.printRule(QLatin1Char('_'), 87);
        p.setFontSize(13);
        p.printLine(QString());
        p.printLine(QStringLiteral("Total de cds/dvds cadastrados: ") + text(&frmestcddvd::lblcdsarq));
        p.printLine(QStringLiteral("Total de arquivos cadastrados: ") + text(&frmestcddvd::lblcontarquivos));
        p.printLine(QStringLiteral("Tamanho do banco de dados: ") + text(&frmestcddvd::lbltamanhobd));
        // The location goes on a line of its own at 11 points, then the size returns to 13 for the
        // group lines.
        p.printLine(QStringLiteral("local do banco de dados: "));
        p.setFontSize(11);
        p.printLine(text(&frmestcddvd::lbllocalbd));
        p.setFontSize(13);
        p.printLine(QString());
        const std::pair<const char *, QLabel * frmestcddvd::*> groups[] = {
            {"Total de arquivos de aúdio: ", &frmestcddvd::lblaudioarq},
            {"Total de arquivos de imagens: ", &frmestcddvd::lblimagensarq},
            {"Total de arquivos de vídeos: ", &frmestcddvd::lblvideoarq},
            {"Total de arquivos executáveis: ", &frmestcddvd::lblexearq},
            {"Total de arquivos ZIP: ", &frmestcddvd::lblziparq},
            {"Total de arquivos TXT: ", &frmestcddvd::lbltxtarq},
            {"Total de arquivos DOC: ", &frmestcddvd::lbldocarq},
            {"Total de arquivos PDF: ", &frmestcddvd::lblpdfarq},
            {"Outros arquivos: ", &frmestcddvd::lbloutrosarq},
        };
        // Each line is the printed caption followed by the label's current text, for example
        // "Total de arquivos ZIP: 4 arquivos".
        for (const auto &[caption, label] : groups)
            p.printLine(QString::fromUtf8(caption) + text(label));
        p.printLine(QString());
        // The footer is printed last, inside the same printout callback.
        modimpressao::rodape();
    });
}
