#pragma once

// One router owns the location: the route table, the redirect that runs before every navigation
// and whenever asked (the session changed), the page stack, and the home shell whose branches keep
// their own stacks while another tab is shown.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;
class QWidget;

namespace zuvo::ui {

struct RouteState {
    QString location;  // as asked, with its query
    QString path;      // without the query
    QHash<QString, qint64> params;
    QVariant extra;  // a value passed along with push (a chat title, …)
};

using PageBuilder = std::function<QWidget*(const RouteState&)>;

class Router : public QObject {
    Q_OBJECT
  public:
    explicit Router(QObject* parent = nullptr);
    ~Router() override;

    // Patterns are paths whose ":name" segments match a decimal integer.
    void addRoute(const QString& pattern, PageBuilder builder);
    // Whether a path has a page (a route or a shell branch).
    bool hasRoute(const QString& path) const;
    // The home shell: one page whose branches are the given paths. frame receives the stacked
    // widget holding the branch stacks and returns the shell page around it.
    void setShell(std::vector<std::pair<QString, PageBuilder>> branches,
                  std::function<QWidget*(QWidget* branchArea)> frame);
    // Where to go instead of the asked location, or none to stay.
    void setRedirect(std::function<std::optional<QString>(const QString& location)> redirect);
    void setNotFound(PageBuilder builder);

    QWidget* view() const;

    void go(const QString& location);
    void push(const QString& location, const QVariant& extra = {});
    void pop();
    bool canPop() const;
    // Runs the redirect again for the current location.
    void refresh();
    QString location() const;

    int currentBranch() const { return branch_; }
    // A tab press: shows that branch, or returns it to its first page when already shown.
    void selectBranch(int index);
    int branchIndexFor(const QString& path) const;
    QWidget* currentPage() const;

    static std::optional<QHash<QString, qint64>> match(const QString& pattern, const QString& path);
    static QString pathOf(const QString& location);

  signals:
    void locationChanged(const QString& location);
    void branchChanged(int index);

  private:
    struct Page {
        QString location;
        QPointer<QWidget> widget;
        bool shell = false;
    };
    void navigateTo(const QString& location);
    QWidget* build(const QString& location, const QVariant& extra);
    std::optional<QString> redirected(const QString& location) const;
    void ensureShell();
    void clearStack();
    void showTop();
    void setLocation(const QString& location);

    struct Route {
        QString pattern;
        PageBuilder builder;
    };
    std::vector<Route> routes_;
    std::vector<std::pair<QString, PageBuilder>> branches_;
    std::function<QWidget*(QWidget*)> shellFrame_;
    std::function<std::optional<QString>(const QString&)> redirect_;
    PageBuilder notFound_;

    QPointer<QStackedWidget> view_;
    QStackedWidget* branchArea_ = nullptr;
    std::vector<std::vector<Page>> branchStacks_;
    std::vector<Page> stack_;
    int branch_ = 0;
    QString location_;
    bool navigating_ = false;
};

// Pages that can be opened directly put this in their title bar: nothing when the router can go
// back, else a house button ("الرئيسية") that goes to "/".
QWidget* backOrHome(Router& router, QWidget* parent = nullptr);
// The title bar's way out: a back button when the router can go back, else backOrHome's house.
QWidget* navigationButton(Router& router, QWidget* parent = nullptr);

}  // namespace zuvo::ui
