/*
 * Saves a report list as an HTML page the user names. salvarHTML asks for a path, writes the page
 * through ExportFile while the progress bar is shown, then either shows the failure or offers to
 * open the saved file. writeListPage writes the head, the title, the heading in capitals and an
 * optional subheading, lets c_relatorios export the list, and closes with a footer carrying the
 * local date and time and the site link. The page builders only choose the dialog title and
 * heading texts.
 */
#include "output/salvarhtml.h"

#include "common/dialogs.h"
#include "common/modcontrole.h"
#include "common/shell.h"
#include "output/c_relatorios.h"
#include "output/exportfile.h"
#include "output/htmloutput.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QProgressBar>
#include <QWidget>

namespace zel::reports {
namespace {

const QString kFilter = QStringLiteral("Arquivos HTML(*.html)");

// Shows the bar while it lives.
struct ShownBar {
    explicit ShownBar(QProgressBar *bar) : bar(bar)
    {
        if (bar)
            bar->show();
    }
    ~ShownBar()
    {
        if (bar)
            bar->hide();
    }
    ShownBar(const ShownBar &) = delete;
    ShownBar &operator=(const ShownBar &) = delete;
    QProgressBar *bar;
};

}  // namespace

HtmlPage mediaListPage()
{
    return {QStringLiteral("Salvar relatório em html"), QStringLiteral("Relatórios de CD/DVD/VHS em HTMLL"),
            QStringLiteral("Relatórios de CD/DVD/VHS em HTML"), QString()};
}

HtmlPage bookListPage()
{
    return {QStringLiteral("Salvar relatório em html"), QStringLiteral("Relatórios de livros em HTML"),
            QStringLiteral("Relatórios de livros em HTML"), QString()};
}

HtmlPage statisticsPage(const QString &caption, const QString &subheading)
{
    return {QStringLiteral("Salvar estatísticas em HTML"), caption, caption, subheading};
}

// The result is that of the final flush, so a write error anywhere in the page shows up there.
bool writeListPage(QIODevice &device, const HtmlPage &page, const QTreeView *list, c_relatorios &exporter)
{
    HtmlOutput out(device);
    out.line("<html>");
    out.line("<head>");
    // A browser in any language then reads the accents right.
    out.line("<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'>");
    out.markup("<title>").text(page.title).line("</title>");
    out.markup("<center><b>").text(page.heading.toUpper()).line("</b><br></center>");
    if (!page.subheading.isEmpty())
        out.text(page.subheading).endLine();
    out.line("<br>");
    {
        // Scoped so the busy pointer covers only the list export, the slow part, and is restored
        // before the footer.
        const BusyPointer busy;
        exporter.Exportar_listaparaHTML(list, out);
    }
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    out.line("<BR><p><font face='Arial'><center>");
    out.markup(u"Gerado ")
        .text(locale.toString(now.date(), QLocale::LongFormat))
        .markup(u" às ")
        .text(locale.toString(now.time(), QLocale::LongFormat))
        .line("<br>");
    out.line("<br>");
    out.line("ZELMORA CD/DVD/VHS E LIVROS<br>");
    out.line("<br>");
    out.markup(u"© Zelmora. Todos os direitos reservados.").line("<br>");
    // Escaped once and used twice, in the href attribute and as the link text.
    const QString site = escapeHtml(zel::siteAddress());
    out.markup(QStringLiteral("<p><a href='%1'>%1</a></p>").arg(site)).line("<br>");
    out.line("</center></font></p>");
    return out.flush();
}

void salvarHTML(QWidget *window, const HtmlPage &page, const QTreeView *lstlista, QProgressBar *barraprogresso,
                c_relatorios &exporter)
{
    // The dialog starts with an empty name each time.
    const QString path = dialogs().saveFile(window, page.dialogTitle, kFilter, QString());
    if (path.isEmpty())
        return;

    QString failure;
    {
        // Scoped so the bar is hidden before the error message or the question appears.
        const ShownBar shown(barraprogresso);
        // The page replaces a former one only once complete: a failed save leaves the former page as it was.
        ExportFile file(path);
        // When open() fails, the page is never written and the open failure is reported.
        if (!file.open() || !file.finish(writeListPage(file.device(), page, lstlista, exporter)))
            failure = file.failure();
    }
    if (!failure.isEmpty()) {
        showError(window, failure);
        return;
    }
    if (dialogs().question(
            window, QStringLiteral("Visualizar"),
            QStringLiteral("Os dados foram salvos com sucesso para arquivo, deseja abrir o arquivo agora?")))
        modcontrole::abrirlink(path, window);
}

}  // namespace zel::reports
