#pragma once
// The main window: background picture, the five menus, the status bar with the user, the
// level, the seller, the version and the data directory, and the notice banners.
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;

namespace kelda::ui {

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);

    // Status panels 1 and 3 from the logged-in user and the menu items the level allows.
    void ApplyAccessLevel();
    QString panelText(int panel) const;
    QAction* menuItem(const QString& objectName) const;
    bool bannersShown() const;

    // Runs what the first activation runs; called once, also by tests.
    void firstActivation();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void placeBanners();
    void showShopName();
    void openItem(const QString& name);
    void showHelp();
    void startUpdateUtility();

    QLabel* image_ = nullptr;
    QList<QLabel*> banners_;
    QList<QLabel*> panels_;
    bool activated_ = false;
};

} // namespace kelda::ui
