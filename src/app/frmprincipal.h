#pragma once

#include <QImage>
#include <QMainWindow>

#include <future>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

// The main window: menu bar, toolbar tbbarra and status bar barrabaixo.
class frmprincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit frmprincipal(QWidget *parent = nullptr);

    // Runs the action of a toolbar button by its key; unknown keys do nothing.
    void tbbarra_ButtonClick(const QString &key);
    // Runs the action of a menu item by its name (mnucontrolecd, mnucal, ...).
    void menuClick(const QString &name);

    QToolBar *tbbarra() const { return m_toolbar; }

    // No pop-up menu over the menu bar or the toolbar: the toolbar cannot be hidden.
    QMenu *createPopupMenu() override { return nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildMenus();
    void buildToolbar();
    // The background picture for the window's present size: the one drawn ahead on another thread
    // while the window was built, when it fits, otherwise drawn again.
    const QImage &background();

    std::future<QImage> m_backgroundAhead;
    QImage m_background;
    QToolBar *m_toolbar = nullptr;
    QLabel *m_status = nullptr;
};
