#pragma once
// What a list shows, as the JSON that page_cells.py (the page read as a browser reads it) is compared with.

#include "common/listmodel.h"
#include "output/salvarhtml.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zel::test {

inline QJsonObject shownAsJson(const ListModel *model, const reports::HtmlPage &page)
{
    QJsonArray headers, rows;
    for (const QString &h : model->headers())
        headers << h;
    for (int r = 0; r < model->count(); ++r) {
        QJsonArray row;
        for (int c = 0; c < model->headers().size(); ++c)
            row << model->text(r, c);
        rows << row;
    }
    return {{"title", page.title}, {"heading", page.heading.toUpper()}, {"headers", headers}, {"rows", rows}};
}

}  // namespace zel::test
