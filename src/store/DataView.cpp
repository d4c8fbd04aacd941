/*
 * Presents one table, or the result of one query, as rows with a current position, modelled on a
 * dataset with Browse, Edit and Insert states. Rows come through pages_ (RowPages), which keeps
 * the keys in view order and a small cache of fetched rows; edits are collected in buffer_ and
 * modified_ and written by post() through the shared Connection. A statement view copies its
 * query's rows into a temporary table and then reads that table like any other. Views linked by
 * master_ and details_ form a tree: every cursor move or reload of a master makes its children
 * reload for the master's new key, and a child posts its pending edit before its master does.
 */
#include "store/DataView.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "store/Connection.h"
#include "store/FieldValue.h"
#include "store/SortClause.h"
#include "store/StoredTime.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Caption of the message box that showStoreError() opens.
const QString kErrorCaption = QStringLiteral("Ошибка");

// Makes an SQL identifier by doubling embedded double quotes and wrapping the result in quotes:
// my"t becomes "my""t".
QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Counter shared by every statement view, so each temporary table gets its own name; the first
// call gives 1, hence rt519_view_1.
int nextStatementViewId()
{
    static int id = 0;
    return ++id;
}

}  // namespace

DataView::DataView(Connection &connection, const QString &table, DataView *master, const QStringList &columns,
                   QObject *parent)
    : QObject(parent), connection_(connection), table_(table), keyColumn_(QStringLiteral("PIndex")), master_(master)
{
    // The schema's spelling of the name replaces the one passed in. The chosen columns keep schema
    // order and are matched ignoring case. An unknown table leaves columns_ empty, so open() later
    // fails with "Unknown table".
    if (const TableInfo *info = Schema::table(table)) {
        table_ = info->name;
        QList<ColumnInfo> chosen;
        for (const ColumnInfo &c : info->columns)
            if (columns.isEmpty() || columns.contains(c.name, Qt::CaseInsensitive))
                chosen.append(c);
        initColumns(chosen);
    }
    // Registering with the master lets the master reload this view on its moves and post this
    // view's edit before its own.
    if (master_)
        master_->details_.push_back(this);
}

DataView::DataView(Connection &connection, QObject *parent)
    : QObject(parent), connection_(connection), keyColumn_(QStringLiteral("rowid")), statement_(true)
{
    // A statement view is keyed by the rowid of its temporary table and has no columns until
    // open() runs the query.
    table_ = QStringLiteral("rt519_view_%1").arg(nextStatementViewId());
}

DataView::~DataView()
{
    // close() drops the temporary table of a statement view. The children are then detached so
    // they stop following a view that no longer exists.
    close();
    for (DataView *d : details_)
        d->master_ = nullptr;
    if (master_)
        std::erase(master_->details_, this);
}

void DataView::initColumns(const QList<ColumnInfo> &columns)
{
    columns_ = columns;
    sqlNames_.clear();
    columnByName_.clear();
    keyIndex_ = -1;
    for (int i = 0; i < columns_.size(); ++i) {
        // Statement views name their temporary-table columns c0, c1 and so on, because the query's
        // own names can repeat or be expressions. Table views use their real names, quoted.
        sqlNames_.append(statement_ ? QStringLiteral("c%1").arg(i) : quoted(columns_.at(i).name));
        columnByName_.insert(columns_.at(i).name.toLower(), i);  // first of equal names wins
        if (!statement_ && columns_.at(i).name == keyColumn_)
            keyIndex_ = i;
    }
    // insert() above keeps the last duplicate; restore the first one
    for (int i = int(columns_.size()) - 1; i >= 0; --i)
        columnByName_.insert(columns_.at(i).name.toLower(), i);
}

// Statement rows live in the temp schema. Table rows are read from the table itself.
QString DataView::sourceName() const
{
    return statement_ ? QStringLiteral("temp.") + quoted(table_) : quoted(table_);
}

int DataView::fieldIndex(QStringView name) const
{
    // Example: "ptipch" and "PTipCH" both find the same column; an unknown name gives -1.
    return columnByName_.value(name.toString().toLower(), -1);
}

bool DataView::fail(const QString &error)
{
    // Returns false, so a caller can record its error and leave in a single statement.
    lastError_ = error;
    return false;
}

void DataView::showStoreError(const QString &error)
{
    lastError_ = error;
    // Unlike fail(), this also shows the error to the user.
    showMessage(error, kErrorCaption, PromptIcon::Error);
}

void DataView::commitAfterRefusal()
{
    // Every post before a refused one must be stored, also inside a batch.
    QString error;
    // commitPending() keeps the open batch, so later writes are still grouped.
    if (!connection_.commitPending(&error))
        showStoreError(error);
}

template <typename Signal, typename... Args> void DataView::display(Signal signal, Args... args)
{
    // While controls are disabled, display signals are dropped here. enableControls() makes up for
    // them with a single reset.
    if (disabled_ == 0)
        emit(this->*signal)(args...);
}

// ---- opening -------------------------------------------------------------------

void DataView::setSql(const QString &sql, const QVariantList &parameters)
{
    // Only stored here; the query runs at the next open(), or in replaceStatement().
    sql_ = sql;
    parameters_ = parameters;
}

bool DataView::open()
{
    // An open view is left as it is; it is not re-read.
    if (isActive())
        return true;
    lastError_.clear();
    if (!connection_.isOpen())
        return fail(QStringLiteral("The database is not open"));
    if (statement_) {
        QList<ColumnInfo> columns;
        // The query runs now and fills table_; its result decides the columns.
        if (!openStatementSource(table_, &columns))
            return false;
        initColumns(columns);
    } else if (columns_.isEmpty()) {
        return fail(QStringLiteral("Unknown table %1").arg(table_));
    }
    return openRows();
}

bool DataView::openRows()
{
    // A failure undoes everything opened so far and the view stays Inactive. The error is copied
    // first and then set again by fail(), so it survives the cleanup. For table views
    // dropStatementSource() does nothing.
    if (!prepareStatements() || !loadKeys()) {
        const QString error = lastError_;
        releaseStatements();
        dropStatementSource(table_);
        return fail(error);
    }
    // The cursor starts on row 0 with bof set; eof is set only when there are no rows.
    row_ = pages_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = pages_.isEmpty();
    setState(ViewState::Browse);
    // Passing true makes every child reload even when its master key looks unchanged.
    afterRowsReplaced(true);
    return true;
}

bool DataView::replaceStatement(const QString &sql, const QVariantList &parameters)
{
    // Cases the swap cannot handle (a table view, a closed view, a closed connection) fall back to
    // close() followed by open().
    if (!statement_ || !isActive() || !connection_.isOpen()) {
        close();
        setSql(sql, parameters);
        return open();
    }
    lastError_.clear();
    // The new rows fill a table of their own while the shown ones stay readable (a
    // repaint meanwhile reads them).
    const QString next = QStringLiteral("rt519_view_%1").arg(nextStatementViewId());
    // The shown query is kept so a failed run can restore it and leave the view as it was.
    const QString shownSql = sql_;
    const QVariantList shownParameters = parameters_;
    setSql(sql, parameters);
    QList<ColumnInfo> columns;
    if (!openStatementSource(next, &columns)) {
        setSql(shownSql, shownParameters);
        return false;
    }
    // The new rows are whole: the change-over is not stopped halfway.
    const UnstoppableWork changeOver(connection_);
    // Only from here on are the old rows gone. The old temporary table is dropped by close(), and
    // the new one becomes table_.
    close();
    table_ = next;
    initColumns(columns);
    return openRows();
}

void DataView::close()
{
    // Closing a closed view sends no signals.
    if (!isActive())
        return;
    buffer_.clear();
    modified_.clear();
    pages_.clear();
    row_ = -1;
    bof_ = eof_ = true;
    loadedFor_.reset();
    releaseStatements();
    dropStatementSource(table_);
    setState(ViewState::Inactive);
    afterRowsReplaced(true);
}

bool DataView::requery()
{
    // A closed view is simply opened.
    if (!isActive())
        return open();
    // A pending edit is posted first; if that post is refused, nothing is re-read.
    if (!checkBrowseMode())
        return false;
    if (statement_) {
        // A statement view runs its query again into a fresh temporary table.
        close();
        return open();
    }
    // A table view keeps its prepared statements and reloads only the keys, under the current
    // master key and sort.
    if (!loadKeys())
        return false;
    row_ = pages_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = pages_.isEmpty();
    afterRowsReplaced(true);
    return true;
}

bool DataView::openStatementSource(const QString &table, QList<ColumnInfo> *columns)
{
    bool readOnly = false;
    // prepare() allows exactly one statement. readOnly is used to refuse statements that would
    // change data.
    auto query = connection_.prepare(sql_, &lastError_, &readOnly);
    if (!query)
        return false;
    // Refused when the statement writes data or returns no columns.
    if (!readOnly || query->getColumnCount() == 0)
        return fail(QStringLiteral("Only a query that returns rows can be opened in a view"));

    // Keep the query's declared types, so callers can still tell text from numbers.
    static const QRegularExpression plainType(QStringLiteral("^[A-Za-z0-9_ (),]*$"));
    // Each column keeps its declared type only when that type is made of plain characters, since
    // the type is pasted into CREATE TABLE. Any other type is cleared and the column gets none.
    columns->clear();
    QStringList definitions;
    for (int i = 0; i < query->getColumnCount(); ++i) {
        QString declared;
        try {
            // SQLiteCpp throws when a column has no declared type, which happens for expressions;
            // the type then stays empty.
            declared = QString::fromUtf8(query->getColumnDeclaredType(i));
        } catch (const std::exception &) {
            // an expression has no declared type
        }
        if (!plainType.match(declared).hasMatch())
            declared.clear();
        columns->append(Schema::describeColumn(QString::fromUtf8(query->getColumnName(i)), declared));
        // Example: an INTEGER column gives "c0 INTEGER", a column without a type gives just "c1".
        definitions.append(QStringLiteral("c%1 %2").arg(i).arg(declared).trimmed());
    }
    // The probe statement is finished before the table is created and filled.
    query.reset();

    if (!connection_.exec(
            QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(quoted(table), definitions.join(QStringLiteral(", "))),
            &lastError_))
        return false;
    // The query becomes the tail of INSERT INTO ... SELECT, so trailing semicolons are removed:
    // "SELECT a FROM t ;;" becomes "SELECT a FROM t". Values go into c0, c1 … by position.
    QString body = sql_.trimmed();
    while (body.endsWith(QLatin1Char(';')))
        body = body.chopped(1).trimmed();
    auto fill = connection_.prepare(QStringLiteral("INSERT INTO temp.%1 %2").arg(quoted(table), body), &lastError_);
    if (!fill) {
        dropStatementSource(table);
        return false;
    }
    try {
        // SQLite numbers parameters from 1, so parameters_[0] binds to index 1.
        for (int i = 0; i < parameters_.size(); ++i)
            bindValue(*fill, i + 1, parameters_.at(i));
        fill->exec();
    } catch (const std::exception &e) {
        fill.reset();
        // On failure the half-filled table is dropped and the exception text becomes lastError_.
        dropStatementSource(table);
        return fail(QString::fromUtf8(e.what()));
    }
    return true;
}

void DataView::dropStatementSource(const QString &table)
{
    // Any error is ignored here (nullptr); a missing table is not an error because of IF EXISTS.
    if (statement_ && connection_.isOpen())
        connection_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoted(table)), nullptr);
}

bool DataView::prepareStatements()
{
    if (!pages_.prepare(sourceName(), keyColumn_, sqlNames_, &lastError_))
        return false;
    // Statement views are read-only and need no insert statement.
    if (statement_)
        return true;
    QStringList names;
    QStringList values;
    for (int i = 0; i < columns_.size(); ++i) {
        // The key column is left out, so the store assigns the new PIndex.
        if (i == keyIndex_)
            continue;
        names.append(sqlNames_.at(i));
        values.append(QStringLiteral("?"));
    }
    insertStatement_ = connection_.prepare(
        names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sourceName())
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(sourceName(), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
        &lastError_);
    return insertStatement_ != nullptr;
}

void DataView::releaseStatements()
{
    pages_.release();
    insertStatement_.reset();
}

std::optional<qint64> DataView::masterKey() const
{
    // A master in Insert has no key for its new row yet, so its children show nothing.
    if (!master_ || master_->state_ == ViewState::Insert)
        return std::nullopt;
    return master_->currentKey();
}

bool DataView::loadKeys()
{
    if (!master_)
        return pages_.loadKeys(QString(), {}, orderBy_, &lastError_);
    // loadedFor_ records the master key these rows belong to; followMaster() compares against it.
    loadedFor_ = masterKey();
    if (!loadedFor_) {
        pages_.clear();
        return true;  // no current parent row: no child rows
    }
    return pages_.loadKeys(QStringLiteral("PSecIndex = ?"), {QVariant(qlonglong(*loadedFor_))}, orderBy_, &lastError_);
}

// ---- reading -------------------------------------------------------------------

const DataView::Row *DataView::rowData(int row) const
{
    // Fetches the row's page on demand; null when the row is out of range or the fetch fails.
    return pages_.row(row, &lastError_);
}

// The new row as stored: every value was already converted to its column's stored
// form, and the store adds nothing of its own (no defaults are used, no triggers
// rewrite rows), so reading it back would return the same values. Saves a query per
// appended row on long intakes.
void DataView::rememberInserted(qint64 key)
{
    Row row = buffer_;
    // When the key column is shown, it gets the store's new key. A view without it stores the
    // buffer unchanged.
    if (keyIndex_ >= 0)
        row[keyIndex_] = QVariant(qlonglong(key));
    pages_.appendInserted(key, std::move(row));
}

QVariant DataView::value(int row, int column) const
{
    if (column < 0 || column >= columns_.size())
        return QVariant();
    // The current row shows the edit buffer while editing, so an unsaved value is painted as
    // entered.
    if (isEditing() && row == row_ && !buffer_.isEmpty())
        return buffer_.at(column);
    const Row *data = rowData(row);
    return data ? data->at(column) : QVariant();
}

QVariant DataView::field(int column) const
{
    if (column < 0 || column >= columns_.size())
        return QVariant();
    // While editing, field() always reads the buffer, even in Insert, where row_ still points at
    // the row that was current before.
    if (isEditing())
        return buffer_.at(column);
    return value(row_, column);
}

QVariant DataView::field(QStringView name) const
{
    return field(fieldIndex(name));
}

QDateTime DataView::fieldDateTime(QStringView name) const
{
    const QVariant v = field(name);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Stored text is parsed. A value that does not parse gives an invalid QDateTime.
    return parseStoredTime(v.toString()).value_or(QDateTime());
}

std::optional<qint64> DataView::currentKey() const
{
    return pages_.keyAt(row_);
}

std::optional<qint64> DataView::keyAt(int row) const
{
    return pages_.keyAt(row);
}

int DataView::rowOfKey(qint64 key) const
{
    return pages_.rowOfKey(key);
}

// ---- cursor --------------------------------------------------------------------

void DataView::setState(ViewState state)
{
    // Setting the state it already has emits nothing.
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged();
}

void DataView::afterRowsReplaced(bool forceDetails)
{
    display(&DataView::rowsReset);
    afterCursorMoved(forceDetails);
}

void DataView::afterCursorMoved(bool forceDetails)
{
    // scrolled() bypasses the hold; currentChanged() is held while controls are disabled.
    emit scrolled();
    display(&DataView::currentChanged, row_);
    for (DataView *d : details_)
        d->followMaster(forceDetails);
}

void DataView::followMaster(bool force)
{
    if (!isActive())
        return;
    // With force off, a child reloads only when the master key differs from loadedFor_. No key on
    // either side counts as equal.
    if (!force && masterKey() == loadedFor_)
        return;
    // The pending edit is thrown away without being written.
    if (isEditing()) {
        // The master only moves after its children posted, so this edit was given up.
        buffer_.clear();
        modified_.clear();
        setState(ViewState::Browse);
    }
    // force is passed on down the tree, so grandchildren reload too.
    loadKeys();
    row_ = pages_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = pages_.isEmpty();
    afterRowsReplaced(force);
}

bool DataView::moveCursor(int row, bool bof, bool eof)
{
    if (!isActive())
        return fail(QStringLiteral("The view is closed"));
    // Every move first posts the pending edit. If that post is refused, the cursor stays where it
    // was.
    if (!checkBrowseMode())
        return false;
    const bool moved = row != row_;
    row_ = row;
    bof_ = bof;
    eof_ = eof;
    // bof and eof are updated even when the row stays the same, but signals are sent only when the
    // row really changes.
    if (moved)
        afterCursorMoved(false);
    return true;
}

bool DataView::first()
{
    // An empty view gives row -1 with both bof and eof set.
    return moveCursor(pages_.isEmpty() ? -1 : 0, true, pages_.isEmpty());
}

bool DataView::last()
{
    // size() - 1 is -1 for an empty view.
    return moveCursor(pages_.size() - 1, pages_.isEmpty(), true);
}

bool DataView::next()
{
    if (row_ + 1 < pages_.size())
        return moveCursor(row_ + 1, false, false);
    // At the last row the cursor stays and eof is set; bof is set only when the view is empty.
    return moveCursor(row_, pages_.isEmpty(), true);
}

bool DataView::prior()
{
    if (row_ > 0)
        return moveCursor(row_ - 1, false, false);
    // At row 0 the cursor stays and bof is set.
    return moveCursor(row_, true, pages_.isEmpty());
}

bool DataView::moveTo(int row)
{
    if (row < 0 || row >= pages_.size())
        return fail(QStringLiteral("No row %1").arg(row));
    return moveCursor(row, false, false);
}

bool DataView::locate(const QString &columnNames, const QVariantList &values)
{
    if (!isActive())
        return fail(QStringLiteral("The view is closed"));
    QStringList names;
    // Names are separated by ';', trimmed, and empty pieces are skipped: "PTipCH; ;PNumber" gives
    // two names.
    for (const QString &n : columnNames.split(QLatin1Char(';')))
        if (!n.trimmed().isEmpty())
            names.append(n.trimmed());
    if (names.isEmpty() || names.size() != values.size())
        return fail(QStringLiteral("Locate needs one value for each column"));
    QStringList conditions;
    QVariantList bound;
    for (int i = 0; i < names.size(); ++i) {
        const int column = fieldIndex(names.at(i));
        if (column < 0)
            return fail(QStringLiteral("Unknown column %1").arg(names.at(i)));
        // Values are converted as setField() does, so the text "5" finds the number 5 in a numeric
        // column.
        const std::optional<QVariant> v = FieldValue::convert(columns_.at(column), values.at(i), &lastError_);
        if (!v)
            return false;  // a value the column cannot hold matches no row
        // IS makes a null value match a null cell. The fold collation makes the text comparison
        // ignore letter case.
        conditions.append(
            QStringLiteral("%1 IS ? COLLATE %2").arg(sqlNames_.at(column), QLatin1String(kFoldCollation)));
        bound.append(*v);
    }
    // The names and values are checked first, so bad input fails even on an empty view.
    if (pages_.isEmpty())
        return false;
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(keyColumn_, sourceName());
    if (master_) {
        // A child searches only among its master's rows. Without a loaded key, 0 is bound.
        conditions.prepend(QStringLiteral("PSecIndex = ?"));
        bound.prepend(QVariant(qlonglong(loadedFor_.value_or(0))));
    }
    sql += conditions.join(QStringLiteral(" AND "));
    auto query = connection_.prepare(sql, &lastError_);
    if (!query)
        return false;
    QSet<qint64> matches;
    try {
        for (int i = 0; i < bound.size(); ++i)
            bindValue(*query, i + 1, bound.at(i));
        while (query->executeStep())
            matches.insert(query->getColumn(0).getInt64());
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    if (matches.isEmpty())
        return false;
    // The query returns matches in no particular order. Scanning the keys gives the first match in
    // view order, using keys only and fetching no rows.
    for (int r = 0; r < pages_.size(); ++r)
        if (matches.contains(*pages_.keyAt(r)))
            return moveTo(r);
    return false;
}

// ---- editing -------------------------------------------------------------------

bool DataView::setField(int column, const QVariant &value)
{
    if (!isEditing())
        return fail(QStringLiteral("The view is not being edited"));
    if (column < 0 || column >= columns_.size())
        return fail(QStringLiteral("Unknown column"));
    // keyIndex_ is -1 when the key is not shown, so any shown column can then be set.
    if (column == keyIndex_)
        return fail(QStringLiteral("The key %1 cannot be changed").arg(keyColumn_));
    const std::optional<QVariant> v = FieldValue::convert(columns_.at(column), value, &lastError_);
    if (!v)
        return false;
    buffer_[column] = *v;
    // modified_ decides which columns writeUpdate() writes and which ones checkTextSizes() checks.
    modified_[column] = true;
    display(&DataView::currentDataChanged);
    return true;
}

bool DataView::setField(QStringView name, const QVariant &value)
{
    const int column = fieldIndex(name);
    if (column < 0)
        return fail(QStringLiteral("Unknown column %1").arg(name.toString()));
    return setField(column, value);
}

bool DataView::append()
{
    if (!isActive() || statement_)
        return fail(QStringLiteral("Rows cannot be added to this view"));
    if (!checkBrowseMode())
        return false;
    // The blank row holds null in every column. row_ keeps the previous current row while
    // inserting.
    buffer_ = Row(columns_.size());
    modified_ = QVector<bool>(columns_.size(), false);
    if (master_) {
        // A child fills its link column with the master's key and marks it modified. Without a
        // master key it stays null.
        const int link = fieldIndex(u"PSecIndex");
        if (link >= 0) {
            const std::optional<qint64> key = masterKey();
            buffer_[link] = key ? QVariant(qlonglong(*key)) : QVariant();
            modified_[link] = true;
        }
    }
    setState(ViewState::Insert);
    display(&DataView::currentDataChanged);
    // Since this view is now in Insert, masterKey() gives nothing to the children, and they show
    // no rows.
    for (DataView *d : details_)
        d->followMaster(false);
    return true;
}

bool DataView::edit()
{
    if (!isActive() || statement_)
        return fail(QStringLiteral("This view cannot be edited"));
    // A second edit() call keeps the buffer that is already being edited.
    if (isEditing())
        return true;
    const Row *data = rowData(row_);
    if (!data)
        return fail(QStringLiteral("There is no row to edit"));
    buffer_ = *data;
    modified_ = QVector<bool>(columns_.size(), false);
    setState(ViewState::Edit);
    return true;
}

void DataView::cancel()
{
    if (!isEditing())
        return;
    const bool wasInsert = state_ == ViewState::Insert;
    buffer_.clear();
    modified_.clear();
    setState(ViewState::Browse);
    // rowChanged lets the row be painted again from its stored values, replacing the abandoned
    // buffer.
    if (row_ >= 0)
        display(&DataView::rowChanged, row_);
    display(&DataView::currentDataChanged);
    // The master has left Insert, so the children reload for its current row again.
    if (wasInsert)
        for (DataView *d : details_)
            d->followMaster(false);
}

bool DataView::checkTextSizes()
{
    for (int i = 0; i < columns_.size(); ++i) {
        // Only changed columns are checked, and checking stops at the first error after it has
        // been shown.
        if (!modified_.at(i))
            continue;
        const QString error = FieldValue::textSizeError(columns_.at(i), buffer_.at(i));
        if (!error.isEmpty()) {
            showStoreError(error);
            return false;
        }
    }
    return true;
}

bool DataView::writeInsert(qint64 *newKey)
{
    try {
        int index = 1;
        // Values are bound in the same order as the placeholders of prepareStatements(), skipping
        // the key.
        for (int i = 0; i < columns_.size(); ++i)
            if (i != keyIndex_)
                bindValue(*insertStatement_, index++, buffer_.at(i));
    } catch (const std::exception &e) {
        // Resetting the shared insert statement lets the next post bind it again from scratch.
        insertStatement_->tryReset();
        lastError_ = QString::fromUtf8(e.what());
        return false;
    }
    if (!connection_.write(*insertStatement_, &lastError_))
        return false;
    *newKey = connection_.lastInsertRowid();
    return true;
}

bool DataView::writeUpdate()
{
    QStringList assignments;
    QVariantList values;
    for (int i = 0; i < columns_.size(); ++i) {
        // Only modified columns are written, so an edit that changed nothing writes nothing and
        // succeeds.
        if (!modified_.at(i) || i == keyIndex_)
            continue;
        assignments.append(sqlNames_.at(i) + QStringLiteral(" = ?"));
        values.append(buffer_.at(i));
    }
    if (assignments.isEmpty())
        return true;
    auto update = connection_.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                          .arg(sourceName(), assignments.join(QStringLiteral(", ")), keyColumn_),
                                      &lastError_);
    if (!update)
        return false;
    int changes = 0;
    try {
        for (int i = 0; i < values.size(); ++i)
            bindValue(*update, i + 1, values.at(i));
        // The row's key is bound last, to the WHERE placeholder.
        update->bind(int(values.size()) + 1, static_cast<int64_t>(*pages_.keyAt(row_)));
    } catch (const std::exception &e) {
        lastError_ = QString::fromUtf8(e.what());
        return false;
    }
    if (!connection_.write(*update, &lastError_, &changes))
        return false;
    // When no row changed, the key no longer exists in the table.
    if (changes == 0) {
        lastError_ = ruEn(QStringLiteral("Запись не найдена: она удалена другой программой"),
                          QStringLiteral("Record not found: another program deleted it"));
        return false;
    }
    return true;
}

bool DataView::post()
{
    if (!isEditing())
        return fail(QStringLiteral("The view is not being edited"));
    // Checks run in order: the rule, then text sizes, then the write. Each refusal commits the
    // earlier writes and leaves the view in Edit or Insert.
    if (beforePost_ && !beforePost_(*this)) {
        commitAfterRefusal();
        return false;
    }
    if (!checkTextSizes()) {
        commitAfterRefusal();
        return false;
    }
    if (state_ == ViewState::Insert) {
        qint64 key = 0;
        if (!writeInsert(&key)) {
            showStoreError(lastError_);
            commitAfterRefusal();
            return false;
        }
        rememberInserted(key);
        buffer_.clear();
        modified_.clear();
        // The new row was appended to the end of pages_, so it becomes the current row.
        row_ = pages_.size() - 1;
        bof_ = eof_ = false;
        setState(ViewState::Browse);
        display(&DataView::rowInserted, row_);
        // Children follow the master's new key.
        afterCursorMoved(false);
    } else {
        if (!writeUpdate()) {
            showStoreError(lastError_);
            commitAfterRefusal();
            return false;
        }
        // Re-reads the changed row into the cache; a failure here does not undo the post.
        pages_.reread(*pages_.keyAt(row_), &lastError_);
        buffer_.clear();
        modified_.clear();
        setState(ViewState::Browse);
        display(&DataView::rowChanged, row_);
        display(&DataView::currentDataChanged);
    }
    emit posted();
    return true;
}

bool DataView::deleteRecord()
{
    if (!isActive() || statement_)
        return fail(QStringLiteral("Rows cannot be deleted from this view"));
    // Deleting a row that is still being inserted only discards the blank row.
    if (state_ == ViewState::Insert) {
        cancel();
        return true;
    }
    // A pending edit is dropped, not posted, before the row is deleted.
    cancel();
    const std::optional<qint64> key = currentKey();
    if (!key)
        return fail(QStringLiteral("There is no row to delete"));
    auto remove =
        connection_.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(sourceName(), keyColumn_), &lastError_);
    if (!remove) {
        showStoreError(lastError_);
        return false;
    }
    remove->bind(1, static_cast<int64_t>(*key));
    if (!connection_.write(*remove, &lastError_)) {
        showStoreError(lastError_);
        return false;
    }
    const int removed = row_;
    pages_.remove(removed);
    // The cursor stays at the same index, or moves to the new last row. Example: with 5 rows,
    // deleting row 4 leaves row 3; deleting the only row gives -1.
    row_ = std::min(removed, pages_.size() - 1);
    bof_ = pages_.isEmpty();
    eof_ = pages_.isEmpty();
    display(&DataView::rowRemoved, removed);
    afterCursorMoved(false);
    return true;
}

bool DataView::checkBrowseMode()
{
    // Children post first, all the way down the tree, before this view posts its own edit.
    for (DataView *d : details_)
        if (d->isActive() && !d->checkBrowseMode())
            return false;
    return isEditing() ? post() : true;
}

// ---- sort ----------------------------------------------------------------------

bool DataView::setSort(const QString &clause)
{
    const std::optional<QString> parsed = SortClause::orderBy(
        clause,
        [this](const QString &name) {
            const int column = fieldIndex(name);
            // An unknown name maps to an empty string, for SortClause to reject.
            return column < 0 ? QString() : sqlNames_.at(column);
        },
        keyColumn_, &lastError_);
    if (!parsed)
        return false;
    const QString orderBy = *parsed;
    // A closed view only stores the sort; it is applied at open().
    if (!isActive()) {
        sortClause_ = clause;
        orderBy_ = orderBy;
        return true;
    }
    if (!checkBrowseMode())
        return false;
    // The current key is read before the reload, so the same row can be found again in the new
    // order; if it is missing, row 0 is used.
    const std::optional<qint64> key = currentKey();
    sortClause_ = clause;
    orderBy_ = orderBy;
    if (!loadKeys())
        return false;
    row_ = key ? rowOfKey(*key) : -1;
    if (row_ < 0 && !pages_.isEmpty())
        row_ = 0;
    bof_ = eof_ = pages_.isEmpty();
    // With force off, children reload only when the master's current key has changed.
    afterRowsReplaced(false);
    return true;
}

// ---- display updates -----------------------------------------------------------

void DataView::disableControls()
{
    ++disabled_;
}

void DataView::enableControls()
{
    // A call at count zero does nothing. Only the call that brings the count back to zero sends
    // signals.
    if (disabled_ == 0 || --disabled_ > 0)
        return;
    // Emitted directly, not through display(), to replace whatever was dropped while disabled.
    emit rowsReset();
    emit currentChanged(row_);
    emit currentDataChanged();
}
