/*
 * Turns the picture-type column of a followed table into a list of GOPs. follow() hooks the
 * table's row inserts, column inserts and resets; each batch of new rows is read from the row
 * after lastRow, one letter per row is appended to the open GOP, and an "I" closes it into a new
 * list row whose offset is the running sum of earlier GOP lengths. Letter counts of the GOPs a
 * batch closes go to pending first and are published once at its end, after which updateMetrics()
 * recomputes N, M and fixed GOP over the inner GOPs. A reset rebuilds everything from the whole
 * table, and a Parsed status closes the last open GOP.
 */
#include "analysis/gopanalysis.h"

#include "analysis/logging.h"
#include "analysis/mediapacketmodel.h"

#include <QPointer>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

// One GOP row: its letters and the table row of its first frame.
struct GopEntry {
    // One letter per table row: the first character of its pict type, or '_' for an empty cell.
    QString gop;
    // Matches the first frame's row because every row adds exactly one letter; e.g. after "IBBP"
    // and "IPP" the next GOP starts at row 7.
    quint32 offset = 0;
};

// Letters of GOPs closed during one update, added to the published counts at its end so
// that each count signal fires at most once per batch.
struct PendingCounts {
    quint32 p = 0;
    quint32 i = 0;
    quint32 b = 0;
    quint32 other = 0;
};

// The state of a GopAnalysis. Threading: GUI thread only, like the analysis.
class GopAnalysisPrivate
{
public:
    explicit GopAnalysisPrivate(GopAnalysis* q)
        : q(q)
    {
    }

    int findPictTypeColumn() const;
    void applyRow(int row, std::vector<GopEntry>& closed);
    void closeCurrent(std::vector<GopEntry>& closed);
    // Adds the pending counts to the published ones; with `always` every count signal fires,
    // else only those whose count grew.
    void applyPending(bool always);
    void onRowsInserted(int last);
    void onModelReset();
    void onStatusChanged(MediaPacketModel::ParseStatus status);
    void updateMetrics();
    void follow(QAbstractItemModel* newTable, std::function<MediaPacketModel::ParseStatus()> newStatus);

    GopAnalysis* const q;

    QPointer<MediaPacketModel> model;
    QPointer<QAbstractItemModel> table;
    std::function<MediaPacketModel::ParseStatus()> tableStatus;

    // -1 until a header with the PictType key is found; no row is read before then.
    int pictTypeColumn = -1;
    // Last table row already folded into current; -1 before any.
    int lastRow = -1;
    std::vector<GopEntry> gops;
    QString current;
    // Table row where current begins, equal to the total length of the closed GOPs.
    quint32 offset = 0;

    // These count only closed GOPs; totalFrames also counts letters other than I, P and B.
    quint32 totalFrames = 0;
    quint32 PFrames = 0;
    quint32 IFrames = 0;
    quint32 BFrames = 0;
    PendingCounts pending;

    // -1 means not determined: fewer than three GOPs, or the inner GOPs disagree.
    int gopMetricM = -1;
    int gopMetricN = -1;
    bool fixedGOP = false;
};

int GopAnalysisPrivate::findPictTypeColumn() const
{
    if (!table)
        return -1;
    const int columns = table->columnCount();
    for (int column = 0; column < columns; ++column) {
        bool ok = false;
        const int key = table->headerData(column, Qt::Horizontal, Qt::UserRole).toInt(&ok);
        if (ok && key == MediaPacketModel::PictType)
            return column;
    }
    return -1;
}

// With rows "I", "P", "B", "I" the fourth call closes "IPB" and opens "I"; a cell such as "i" or
// "SI" is just one more letter of the open GOP.
void GopAnalysisPrivate::applyRow(int row, std::vector<GopEntry>& closed)
{
    const QString text = table->data(table->index(row, pictTypeColumn), Qt::DisplayRole).toString();
    if (text != QLatin1String("I")) {
        // Only an upper-case "I" alone opens a GOP; anything else is one letter of the open one.
        current += text.isEmpty() ? QChar('_') : text.at(0);
        return;
    }
    if (!current.isEmpty())
        closeCurrent(closed);
    current = QStringLiteral("I");
}

// Counts go to pending, not to the published totals; applyPending() adds them. E.g. current "IBBP"
// at offset 0 yields {IBBP, 0}, pending i 1, b 2, p 1, and offset 4.
void GopAnalysisPrivate::closeCurrent(std::vector<GopEntry>& closed)
{
    for (const QChar letter : std::as_const(current)) {
        if (letter == 'I')
            ++pending.i;
        else if (letter == 'P')
            ++pending.p;
        else if (letter == 'B')
            ++pending.b;
        else
            ++pending.other;
    }
    closed.push_back({current, offset});
    offset += quint32(current.size());
    current.clear();
}

void GopAnalysisPrivate::applyPending(bool always)
{
    PFrames += pending.p;
    IFrames += pending.i;
    BFrames += pending.b;
    // Letters other than I, P and B count only here, so totalFrames can exceed the sum of the
    // three.
    const quint32 total = pending.p + pending.i + pending.b + pending.other;
    totalFrames += total;
    if (always || pending.p)
        emit q->PFramesChanged(PFrames);
    if (always || pending.i)
        emit q->IFramesChanged(IFrames);
    if (always || pending.b)
        emit q->BFramesChanged(BFrames);
    if (always || total)
        emit q->totalFramesChanged(totalFrames);
    pending = {};
}

// Treats every insert as an append: only the rows after lastRow up to last are read.
void GopAnalysisPrivate::onRowsInserted(int last)
{
    if (pictTypeColumn < 0)
        pictTypeColumn = findPictTypeColumn();
    if (pictTypeColumn < 0)
        return; // read once the column exists: lastRow stays
    pending = {};
    std::vector<GopEntry> closed;
    for (int row = lastRow + 1; row <= last; ++row)
        applyRow(row, closed);
    // max keeps lastRow from moving back if a range ending before it is reported.
    lastRow = std::max(lastRow, last);
    applyPending(false);
    // Closed GOPs become list rows in one insert at the end; the open GOP never has a row.
    if (!closed.empty()) {
        const int first = int(gops.size());
        q->beginInsertRows({}, first, first + int(closed.size()) - 1);
        gops.insert(gops.end(), std::make_move_iterator(closed.begin()), std::make_move_iterator(closed.end()));
        q->endInsertRows();
    }
    updateMetrics();
}

// Reads the whole table again from row 0, writing closed GOPs straight into gops inside the reset,
// so no row insert is announced.
void GopAnalysisPrivate::onModelReset()
{
    q->beginResetModel();
    gops.clear();
    pictTypeColumn = -1;
    lastRow = -1;
    PFrames = IFrames = BFrames = totalFrames = 0;
    offset = 0;
    current.clear();
    pending = {};
    pictTypeColumn = findPictTypeColumn();
    if (pictTypeColumn < 0) {
        qCDebug(lcAnalysis) << "onModelReset: pict type not found"; // an empty table has no columns yet
        q->endResetModel();
        applyPending(true);
        // The metrics follow the (now empty) rows, so a new file or a cancel leaves nothing
        // of the previous table's structure beside zero counts.
        updateMetrics();
        return;
    }
    const int rows = table->rowCount();
    for (int row = 0; row < rows; ++row)
        applyRow(row, gops);
    // A table that is already Parsed sends no further status change, so its last GOP is closed
    // here.
    if (tableStatus && tableStatus() == MediaPacketModel::Parsed && !current.isEmpty())
        closeCurrent(gops);
    lastRow = rows - 1;
    applyPending(true);
    q->endResetModel();
    updateMetrics();
}

// current is non-empty here, so closed gets exactly one entry, announced as one row at the end.
// Every status, Parsed with nothing open included, is forwarded.
void GopAnalysisPrivate::onStatusChanged(MediaPacketModel::ParseStatus status)
{
    if (status == MediaPacketModel::Parsed && !current.isEmpty()) {
        pending = {};
        std::vector<GopEntry> closed;
        const int row = int(gops.size());
        q->beginInsertRows({}, row, row);
        closeCurrent(closed);
        gops.push_back(std::move(closed.front()));
        q->endInsertRows();
        applyPending(false);
        updateMetrics();
    }
    emit q->statusChanged(status);
}

void GopAnalysisPrivate::updateMetrics()
{
    // Built once: every batch runs them over all GOPs.
    static const QRegularExpression onlyP(QStringLiteral("^IP*$"));
    static const QRegularExpression regularB(QStringLiteral("^I(B+)P(?:\\1P)*(?:\\1)?$"));

    bool fixed = true;
    bool consistent = true;
    int n = -1;
    int m = -1;
    // The first GOP may start mid-structure and the last may be cut short: neither is examined.
    const int count = int(gops.size());
    // With fewer than three GOPs the loop does not run: fixed stays true while N and M stay -1.
    for (int row = 1; row + 1 < count; ++row) {
        const QString& gop = gops[size_t(row)].gop;
        const int length = int(gop.size());
        if (n < 0)
            n = length;
        else if (length != n)
            fixed = false;
        int value = -1;
        if (onlyP.match(gop).hasMatch()) {
            value = 1;
        } else if (const QRegularExpressionMatch match = regularB.match(gop); match.hasMatch()) {
            value = int(match.capturedLength(1)) + 1;
        } else {
            // A GOP matching neither pattern sets M to -1 but still counts for N.
            consistent = false;
        }
        if (value >= 0) {
            if (m < 0)
                m = value;
            else if (value != m)
                consistent = false;
        }
    }
    // Each metric signal fires only when its value changed.
    if (fixed != fixedGOP) {
        fixedGOP = fixed;
        emit q->fixedGOPChanged(fixedGOP);
    }
    const int newN = fixed ? n : -1;
    if (newN != gopMetricN) {
        gopMetricN = newN;
        emit q->gopMetricNChanged(gopMetricN);
    }
    const int newM = consistent ? m : -1;
    if (newM != gopMetricM) {
        gopMetricM = newM;
        emit q->gopMetricMChanged(gopMetricM);
    }
}

// Drops every connection from the previous table to q before taking the new one, then rebuilds
// from what the new table already holds.
void GopAnalysisPrivate::follow(QAbstractItemModel* newTable, std::function<MediaPacketModel::ParseStatus()> newStatus)
{
    if (table)
        QObject::disconnect(table, nullptr, q, nullptr);
    table = newTable;
    // Without a table the status function is dropped too, so status() reports Uninitialized.
    tableStatus = newTable ? std::move(newStatus) : nullptr;
    if (!newTable)
        return;
    QObject::connect(newTable, &QAbstractItemModel::rowsInserted, q,
                     [this](const QModelIndex&, int, int last) { onRowsInserted(last); });
    // Only while no PictType column is known: the rebuild then reads the rows that arrived before
    // the column.
    QObject::connect(newTable, &QAbstractItemModel::columnsInserted, q, [this] {
        if (pictTypeColumn < 0)
            onModelReset();
    });
    QObject::connect(newTable, &QAbstractItemModel::modelReset, q, [this] { onModelReset(); });
    onModelReset();
}

GopAnalysis::GopAnalysis(QObject* parent)
    : QAbstractListModel(parent)
    , d(std::make_unique<GopAnalysisPrivate>(this))
{
}

GopAnalysis::~GopAnalysis() = default;

MediaPacketModel* GopAnalysis::model() const { return d->model; }
quint32 GopAnalysis::totalFrames() const { return d->totalFrames; }
quint32 GopAnalysis::PFrames() const { return d->PFrames; }
quint32 GopAnalysis::IFrames() const { return d->IFrames; }
quint32 GopAnalysis::BFrames() const { return d->BFrames; }
bool GopAnalysis::fixedGOP() const { return d->fixedGOP; }
int GopAnalysis::gopMetricM() const { return d->gopMetricM; }
int GopAnalysis::gopMetricN() const { return d->gopMetricN; }

MediaPacketModel::ParseStatus GopAnalysis::status() const
{
    return d->tableStatus ? d->tableStatus() : MediaPacketModel::Uninitialized;
}

// Setting the same model again does nothing. A null model resets the counts and metrics and emits
// every one of their signals with the empty value.
void GopAnalysis::setModel(MediaPacketModel* model)
{
    if (model == d->model)
        return;
    if (d->model)
        disconnect(d->model, nullptr, this, nullptr);
    d->model = model;
    if (model) {
        connect(model, &MediaPacketModel::statusChanged, this,
                [this](MediaPacketModel::ParseStatus status) { d->onStatusChanged(status); });
        // The status function holds a guarded pointer, so it answers Uninitialized once the model
        // is gone.
        const QPointer<MediaPacketModel> guarded(model);
        d->follow(model, [guarded] { return guarded ? guarded->status() : MediaPacketModel::Uninitialized; });
    } else {
        d->follow(nullptr, nullptr);
        d->totalFrames = d->PFrames = d->IFrames = d->BFrames = 0;
        d->gopMetricM = d->gopMetricN = -1;
        d->fixedGOP = false;
        emit totalFramesChanged(0);
        emit PFramesChanged(0);
        emit IFramesChanged(0);
        emit BFramesChanged(0);
        emit gopMetricNChanged(-1);
        emit gopMetricMChanged(-1);
        emit fixedGOPChanged(false);
    }
    emit modelChanged(model);
}

void GopAnalysis::followTable(QAbstractItemModel* table, std::function<MediaPacketModel::ParseStatus()> status)
{
    d->follow(table, std::move(status));
}

void GopAnalysis::tableStatusChanged(MediaPacketModel::ParseStatus status)
{
    d->onStatusChanged(status);
}

void GopAnalysis::parse()
{
    if (d->model)
        d->model->parse();
}

void GopAnalysis::suspend()
{
    if (d->model)
        d->model->suspend();
}

void GopAnalysis::resume()
{
    if (d->model)
        d->model->resume();
}

void GopAnalysis::cancel()
{
    if (d->model)
        d->model->cancel();
}

int GopAnalysis::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d->gops.size());
}

QVariant GopAnalysis::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= int(d->gops.size()))
        return {};
    const GopEntry& entry = d->gops[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case GopRole:
        return entry.gop;
    case OffsetRole:
        return QVariant::fromValue<quint32>(entry.offset);
    default:
        return {};
    }
}

// Only GopRole gets a name; OffsetRole has none here.
QHash<int, QByteArray> GopAnalysis::roleNames() const
{
    return {{GopRole, QByteArrayLiteral("gop")}};
}

// E.g. count 50, total 200: 5000 / 200 gives 25.0.
float GopAnalysis::share(quint32 count, quint32 total)
{
    if (total == 0)
        return 0.0f;
    return float(quint64(count) * 100u) / float(total);
}
