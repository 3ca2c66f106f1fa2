/*
 * A dialog that brings tables from a chosen folder or zip into the program's store. The source
 * text is turned into a plan, the plan fills the table list, and the import runs from that plan on
 * a worker thread. While the worker runs, a nested event loop keeps the window alive; row counts
 * come back as queued calls, and the check findings come back as a call the worker waits on. The
 * working_ flag guards against a second start and against closing, and stop_ carries the user's
 * stop request to the worker.
 */
#include "import/ui/frm_data_import.h"

#include "maintenance/backup.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "text/clock.h"
#include "widgets/dialog_keys.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace kelda::ui {

namespace {

QPushButton* button(QWidget* parent, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // In a QDialog, push buttons are auto-default, so Enter in the source box would press one of
    // them. Turning that off leaves Enter to the DialogKeys handler.
    b->setAutoDefault(false);
    return b;
}

// Reads the level afresh at each call. runImport() asks once before it starts and again on the
// worker.
bool isMaster() { return CurrentUserLevel == level::Master; }

} // namespace

QString TFrmDataImport::masterOnlyMessage()
{
    return QStringLiteral("자료 가져오기는 마스터 권한으로만 할 수 있습니다.");
}

TFrmDataImport::TFrmDataImport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDataImport"));
    setWindowTitle(QStringLiteral("자료 가져오기"));
    resize(640, 560);

    auto* layout = new QVBoxLayout(this);
    auto* sourceRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("가져올 자료"), this);
    edtSource_ = new QLineEdit(this);
    edtSource_->setObjectName(QStringLiteral("edtSource"));
    label->setBuddy(edtSource_);
    btnFolder_ = button(this, QStringLiteral("폴더 선택"), "btnFolder");
    btnZip_ = button(this, QStringLiteral("압축 파일 선택"), "btnZip");
    sourceRow->addWidget(label);
    sourceRow->addWidget(edtSource_, 1);
    sourceRow->addWidget(btnFolder_);
    sourceRow->addWidget(btnZip_);
    layout->addLayout(sourceRow);

    grdTables_ = new QTableWidget(0, 3, this);
    grdTables_->setObjectName(QStringLiteral("grdTables"));
    grdTables_->setHorizontalHeaderLabels({QStringLiteral("표"), QStringLiteral("레코드 수"), QStringLiteral("진행")});
    grdTables_->verticalHeader()->hide();
    grdTables_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTables_->setSelectionMode(QAbstractItemView::NoSelection);
    grdTables_->setFocusPolicy(Qt::NoFocus);
    grdTables_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    grdTables_->setColumnWidth(0, 140);
    layout->addWidget(grdTables_, 3);

    memReport_ = new QPlainTextEdit(this);
    memReport_->setObjectName(QStringLiteral("memReport"));
    memReport_->setReadOnly(true);
    memReport_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(memReport_, 2);

    chkWholeStore_ = new QCheckBox(
        QStringLiteral("모두 바꾸기 (가져오지 않는 표도 비움)"), this);
    chkWholeStore_->setObjectName(QStringLiteral("chkWholeStore"));
    layout->addWidget(chkWholeStore_);

    auto* buttons = new QHBoxLayout;
    btnImport_ = button(this, QStringLiteral("가져오기"), "btnImport");
    btnStop_ = button(this, QStringLiteral("중지"), "btnStop");
    btnClose_ = button(this, QStringLiteral("닫기"), "btnClose");
    // Enabled by setWorking(true) only, since there is nothing to stop before a run.
    btnStop_->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(btnImport_);
    buttons->addWidget(btnStop_);
    buttons->addWidget(btnClose_);
    layout->addLayout(buttons);

    connect(btnFolder_, &QPushButton::clicked, this, &TFrmDataImport::chooseFolder);
    connect(btnZip_, &QPushButton::clicked, this, &TFrmDataImport::chooseZip);
    connect(btnImport_, &QPushButton::clicked, this, &TFrmDataImport::runImport);
    // Only raises a flag. The worker reads it through progress.stop, so the import ends where it
    // next asks, not at the click.
    connect(btnStop_, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);

    // Enter in the source box shows its tables and moves on to "가져오기".
    auto* keys = new DialogKeys(this);
    keys->setOrder({edtSource_});
    keys->onEnter(edtSource_, [this] {
        if (preview())
            btnImport_->setFocus();
    });
    edtSource_->setFocus();
}

void TFrmDataImport::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("가져올 자료 폴더"), edtSource_->text(),
                                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // A cancelled dialog gives an empty string; the source box and the current plan then stay as
    // they were.
    if (folder.isEmpty())
        return;
    edtSource_->setText(QDir::toNativeSeparators(folder));
    if (preview())
        btnImport_->setFocus();
}

void TFrmDataImport::chooseZip()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("*.ZIP *.zip"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    edtSource_->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
    if (preview())
        btnImport_->setFocus();
}

// Returns true only when plan_ holds a freshly read plan. An empty source returns false without a
// message; a source that cannot be read puts its error in the report and in a message box.
bool TFrmDataImport::preview()
{
    // Cleared before anything can fail, so a failed read leaves no earlier plan for runImport() to
    // pick up.
    plan_.reset();
    grdTables_->setRowCount(0);
    memReport_->clear();
    const QString source = edtSource_->text().trimmed();
    if (source.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        plan_ = import::planImport(QDir::fromNativeSeparators(source));
    } catch (const import::ImportError& e) {
        // Restored before ShowError, or the wait cursor would stay over the message box.
        QApplication::restoreOverrideCursor();
        memReport_->setPlainText(e.message());
        ShowError(this, e.message());
        return false;
    }
    QApplication::restoreOverrideCursor();
    showPlan();
    return true;
}

// Needs plan_ to be set. Row i of the grid stands for plan_->tables[i], and showRows() finds its
// bar by that same index.
void TFrmDataImport::showPlan()
{
    grdTables_->setRowCount(int(plan_->tables.size()));
    for (int i = 0; i < plan_->tables.size(); ++i) {
        const import::TableMapping& t = plan_->tables[i];
        grdTables_->setItem(i, 0, new QTableWidgetItem(t.def->fileName));
        auto* count = new QTableWidgetItem(QLocale(QLocale::Korean).toString(t.records));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdTables_->setItem(i, 1, count);
        auto* bar = new QProgressBar(grdTables_);
        // A QProgressBar with the range 0 to 0 shows a moving busy bar, so a table without records
        // gets 0 to 1 instead.
        bar->setRange(0, std::max(1, t.records));
        bar->setValue(0);
        grdTables_->setCellWidget(i, 2, bar);
    }
    QStringList lines{QStringLiteral("표 %1개, 레코드 %2개").arg(plan_->tables.size()).arg(plan_->totalRecords())};
    lines += plan_->fieldNotes();
    memReport_->setPlainText(lines.join(QLatin1Char('\n')));
}

// Touches widgets, so it must run on the GUI thread; the worker reaches it through a queued call.
// A row without a bar is passed over.
void TFrmDataImport::showRows(int table, int done, int total)
{
    if (auto* bar = qobject_cast<QProgressBar*>(grdTables_->cellWidget(table, 2))) {
        bar->setRange(0, std::max(1, total));
        // An empty table counts as finished: total 0 gives range 0 to 1 and value 1, a full bar.
        // With total 200 and done 50 the bar stands at a quarter.
        bar->setValue(total == 0 ? 1 : done);
    }
}

// Every way out of runImport() after setWorking(true) has to call this with false, or the dialog
// could be neither used nor closed. Focus moves last, because a disabled button cannot take it.
void TFrmDataImport::setWorking(bool on)
{
    working_ = on;
    btnImport_->setEnabled(!on);
    btnFolder_->setEnabled(!on);
    btnZip_->setEnabled(!on);
    edtSource_->setEnabled(!on);
    chkWholeStore_->setEnabled(!on);
    btnClose_->setEnabled(!on);
    btnStop_->setEnabled(on);
    if (on)
        btnStop_->setFocus();
    else
        btnImport_->setFocus();
}

// Runs work on a new thread and returns once that thread has ended: empty on success, otherwise
// the error text. The thread may capture locals by reference because this method outlives it.
std::optional<QString> TFrmDataImport::onWorker(const std::function<void(const import::ImportProgress&)>& work)
{
    // Reset before the thread starts, or a stop from the last run would end this one at once.
    stop_ = false;
    import::ImportProgress progress;
    progress.rows = [this](int table, int done, int total) {
        // Queued, so the worker does not wait for the bar to be drawn.
        QMetaObject::invokeMethod(this, [this, table, done, total] { showRows(table, done, total); }, Qt::QueuedConnection);
    };
    progress.stop = [this] { return stop_.load(); };
    std::optional<QString> error;
    // An exception leaving the thread function would end the program, so it is turned into text
    // here. ImportError has to be caught ahead of std::exception, its base.
    QThread* thread = QThread::create([&] {
        try {
            work(progress);
        } catch (const import::ImportError& e) {
            error = e.message();
        } catch (const StoreError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
    });
    QEventLoop loop;
    // Connected before start(), so even a thread that ends at once is noticed: its quit waits in
    // the queue until the loop runs.
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // finished is emitted while the thread is still winding down, and deleting a running QThread
    // is fatal. After the wait, error can be read without a lock.
    thread->wait();
    delete thread;
    // Delivered now, because a late update would otherwise overwrite the bars that runImport()
    // empties after an error.
    QCoreApplication::sendPostedEvents(this); // the last bars
    return error;
}

// Order matters: level check, plan, question, backup, closing the tables, import, reopening. Up to
// the backup each failure or "no" returns with the program's tables still open.
void TFrmDataImport::runImport()
{
    if (working_)
        return;
    if (!isMaster()) {
        ShowMessage(this, masterOnlyMessage());
        return;
    }
    if (!plan_ && !preview())
        return;
    // The worker reads this copy, which stays the same whatever happens to plan_.
    const import::ImportPlan plan = *plan_;
    setWorking(true);

    const import::ImportScope scope =
        chkWholeStore_->isChecked() ? import::ImportScope::WholeStore : import::ImportScope::BroughtTables;
    QList<import::TableCount> held;
    try {
        held = import::tablesToReplace(Dm->database, plan, scope);
    } catch (const StoreError& e) {
        setWorking(false);
        ShowError(this, e.message());
        return;
    }
    // With no table to replace, both the question and the backup are skipped.
    const bool replace = !held.isEmpty();
    if (replace) {
        QStringList lines;
        for (const import::TableCount& t : held)
            lines.append(QStringLiteral("%1 %2행").arg(t.table).arg(t.rows));
        const QString kept = scope == import::ImportScope::WholeStore
                                 ? QStringLiteral("모두 바꾸기: 가져오지 않는 표도 비웁니다 (기초 설정, 담당자, 사용자 정보, "
                                                  "우편번호는 그대로 둡니다).")
                                 : QStringLiteral("가져오지 않는 표는 그대로 둡니다.");
        if (!AskYesNo(this, QStringLiteral("지금 자료에 가져오면 바뀌는 표가 있습니다.\r\r%1\r\r%2\r\r지금 자료를 백업한 뒤 "
                                           "가져온 자료로 바꾸시겠습니까?")
                                .arg(lines.join(QLatin1Char('\r')), kept))) {
            setWorking(false);
            return;
        }
        // The backup comes before the tables are closed and the worker starts; if it fails, the
        // import does not begin.
        try {
            const QString folder = maintenance::BackupFolder(Dm->DbSetUp->text(QStringLiteral("BackupPath")));
            const maintenance::BackupResult b =
                maintenance::MakeBackupArchive({DataDir, folder, QStringLiteral("Auto_"), Now(), std::nullopt});
            memReport_->appendPlainText(QStringLiteral("지금 자료를 백업하였습니다: %1").arg(QDir::toNativeSeparators(b.archivePath)));
        } catch (const maintenance::ArchiveError& e) {
            setWorking(false);
            ShowError(this, e.message());
            return;
        }
    }

    // The import writes through a connection of its own on the worker thread; the program's
    // cursors read the new rows once it is done.
    QList<import::TableCount> counts;
    Dm->CloseAllTables();
    const QString dataDir = DataDir;
    // The checks run over the records as they are written; their findings are put to the user
    // before the commit, and a "no" undoes it all.
    bool declined = false;
    // Runs on the GUI thread. A clean report goes on without a question; otherwise the answer
    // decides, and declined remembers a "no" for the error handling below.
    const auto decide = [this, &declined](const import::CheckReport& report) {
        memReport_->appendPlainText(report.text());
        declined = !report.clean()
                   && !AskYesNo(this, QStringLiteral("점검에서 문제가 나왔습니다 (아래 점검 결과).\r\r그래도 가져오시겠습니까?"));
        return !declined;
    };
    const auto error = onWorker([&](import::ImportProgress p) {
        // Asked again just before the store is opened, since the question and the backup lie
        // between the two checks.
        if (!isMaster())
            throw import::ImportError(masterOnlyMessage());
        p.checked = [this, &decide](const import::CheckReport& report) {
            bool go = false;
            // The worker blocks until the user has answered, which keeps go and report valid for
            // the call. It works only because onWorker() runs an event loop on the GUI thread;
            // called from the GUI thread itself it would deadlock.
            QMetaObject::invokeMethod(this, [&] { go = decide(report); }, Qt::BlockingQueuedConnection);
            return go;
        };
        // A Qt database connection belongs to the thread that made it, so the worker opens its
        // own, under a name built from its thread id.
        const QString name = QStringLiteral("kelda-import-%1").arg(quintptr(QThread::currentThreadId()));
        try {
            // db ends with the try block, before store::close(name) on either path, so no handle
            // is still held when the connection is closed.
            const QSqlDatabase db = store::open(dataDir, name);
            counts = import::importInto(db, plan, replace, p, scope);
        } catch (...) {
            store::close(name);
            throw;
        }
        store::close(name);
    });
    // Reached after success and failure alike, because onWorker() returns errors instead of
    // throwing them.
    Dm->OpenAllTables();
    setWorking(false);
    if (error) {
        // 0 of 1 empties each bar, including those that had already filled.
        for (int i = 0; i < grdTables_->rowCount(); ++i)
            showRows(i, 0, 1);
        memReport_->appendPlainText(*error);
        if (!declined) // else the user's own answer: said in the report only
            ShowError(this, *error);
        return;
    }
    QStringList lines{QStringLiteral("가져오기를 마쳤습니다.")};
    for (const import::TableCount& c : counts)
        lines.append(QStringLiteral("%1: %2개").arg(c.table).arg(c.rows));
    memReport_->appendPlainText(lines.join(QLatin1Char('\n')));
    ShowMessage(this, QStringLiteral("가져오기를 마쳤습니다.\r\r표 %1개, 레코드 %2개").arg(counts.size()).arg(plan.totalRecords()));
}

// Escape and the window's close button also arrive here. Ignoring them during a run keeps the
// dialog open while the worker still calls back into it.
void TFrmDataImport::reject()
{
    if (working_)
        return; // "중지" ends the work first
    QDialog::reject();
}

} // namespace kelda::ui
