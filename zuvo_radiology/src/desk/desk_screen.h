#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "cells/scope.h"
#include "desk/desk_logic.h"
#include "models/models.h"
#include "timers.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QButtonGroup;
class QVBoxLayout;
class QToolButton;

namespace zuvo::ui {
class Router;
class AsyncView;
class BusyButton;
class TextField;
}  // namespace zuvo::ui

namespace zuvo::desk {

class DeskExtrasController;

// The desk catalogue ("tests", "panels", "companies") of the current centre.
extern const cells::AsyncCell<json::Object> _catalogProvider;
// The centre's worklist, as the server sends it.
extern const cells::AsyncCell<json::Object> _worklistProvider;

// What the desk tab shows for a role.
enum class DeskTab { worklist, desk, notice };
DeskTab deskTabFor(const QString& role);

struct DeskShortcut {
    QString label;
    QString target;
};
// The shortcut chips for a role, only those whose screens exist.
std::vector<DeskShortcut> deskShortcuts(const QString& role,
                                        const std::function<bool(const QString&)>& exists);

// The tab's page for the current membership.
QWidget* deskTab(cells::Scope& scope, ui::Router& router, const Membership& member);

// Registers a walk-in patient's visit: patient, scans, payer and payment, saved once.
class DeskScreen final : public QWidget {
    Q_OBJECT
  public:
    DeskScreen(cells::Scope& scope, ui::Router& router, const QString& role,
               QWidget* parent = nullptr);
    ~DeskScreen() override;

    // The form as it would be saved now.
    DeskForm form() const;
    double total() const;
    QCoro::Task<void> save();
    void clear();

  private:
    struct Row {
        bool panel;
        qint64 id;
        json::Object item;
        QWidget* widget;
        QCheckBox* box;
    };

    void setCatalog(const json::Object& catalog);
    void buildRows();
    void filterRows();
    void tick(bool panel, qint64 id, bool on);
    void selectionChanged();
    void refreshTotal();
    void chooseCompany(int index);
    void rebuildExtras();
    void scheduleLookup(const QString& text);
    QCoro::Task<void> lookup(QString q);
    void setResults(std::vector<json::Object> results);
    void selectPatient(const json::Object& patient);
    void showPatient();
    void openSaved(json::Object order);
    QString basePath() const;

    cells::Scope& scope_;
    ui::Router& router_;
    qint64 centre_;
    json::Object catalog_;
    bool hasCatalog_ = false;
    DeskForm form_;
    DeskExtrasController* extras_;
    std::shared_ptr<TimerSource> timers_;
    std::unique_ptr<PendingTimer> lookupTimer_;
    std::vector<json::Object> results_;
    std::vector<Row> rows_;

    ui::AsyncView* view_;
    ui::TextField* phone_;
    ui::TextField* name_;
    QWidget* resultsBox_;
    QWidget* newPatient_;
    QWidget* patientCard_;
    QLabel* patientName_;
    QLabel* patientInfo_;
    ui::TextField* age_;
    QButtonGroup* gender_;
    ui::TextField* referred_;
    QLabel* scansTitle_;
    ui::TextField* search_;
    QLabel* emptyCatalog_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    QWidget* chipsBox_;
    QWidget* prepBox_;
    QWidget* companyRow_;
    QComboBox* company_;
    ui::TextField* memberNo_;
    QVBoxLayout* extrasHolder_;
    QWidget* extrasFields_ = nullptr;
    ui::TextField* discount_;
    ui::TextField* paid_;
    QButtonGroup* methods_;
    QLabel* total_;
    ui::BusyButton* save_;
};

}  // namespace zuvo::desk
