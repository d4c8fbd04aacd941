/*
 * Checks a Mustache template with its own scan of the tags, then parses it with kainjow's mustache
 * only when that scan found no error, and renders it from a QVariantMap through ReportContext. The
 * scan's tag list serves two methods: uses, which tells whether a template opens a dataset, and
 * unknownTags, which checks names against a kind's datasets. Rendering converts the map to
 * mustache data on each call. ReportContext then looks names up from the innermost row outwards,
 * but takes a list only from the innermost row.
 */
#include "views/ReportTemplate.h"

#include "lang/Messages.h"

#include <kainjow/mustache.hpp>

#include <QSet>

namespace mustache = kainjow::mustache;

namespace {

// The stock context with the lookup rules of our templates (see the header).
class ReportContext final : public mustache::basic_context<std::string> {
public:
    explicit ReportContext(const mustache::data *root) { items_.push_back(root); }

    // items_ is kept innermost first, so push and pop work at the front.
    void push(const mustache::data *data) override { items_.insert(items_.begin(), data); }
    void pop() override { items_.erase(items_.begin()); }

    const mustache::data *get(const std::string &name) const override
    {
        if (name == ".")
            return items_.front();
        // The whole name is tried before splitting, so an alias that itself contains a dot still
        // resolves.
        if (const mustache::data *whole = find([&](const mustache::data *item) { return item->get(name); }))
            return whole;
        if (name.find('.') == std::string::npos)
            return nullptr;
        const std::vector<std::string> path = mustache::split(name, '.');
        // Each item of the stack is tried as the start of the dotted path; a missing part leaves
        // null, and the next item is tried.
        return find([&](const mustache::data *item) {
            for (const std::string &part : path) {
                if (!item)
                    break;
                item = item->get(part);
            }
            return item;
        });
    }

    // Partials always render as nothing; unknownTags warns of every partial tag.
    const mustache::data *get_partial(const std::string &) const override { return nullptr; }

private:
    // Innermost first; a list counts only when found in the innermost row.
    template <typename Lookup> const mustache::data *find(Lookup lookup) const
    {
        // When the stack is [tip row, root], DBIdent found in the tip row is taken. DBTip, found
        // only in the root after the tip row has been passed, is refused, so a section cannot
        // reopen an outer list.
        bool innermostRow = true;
        for (const mustache::data *item : items_) {
            const mustache::data *found = lookup(item);
            if (found && (!found->is_list() || innermostRow))
                return found;
            if (item->is_object())
                innermostRow = false;
        }
        return nullptr;
    }

    std::vector<const mustache::data *> items_;
};

// Booleans stay booleans, so a section on First# acts as a condition. Every other scalar, numbers
// and dates included, is rendered through its toString text.
mustache::data toData(const QVariant &value)
{
    switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            mustache::data object{mustache::data::type::object};
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                object.set(it.key().toStdString(), toData(it.value()));
            return object;
        }
        case QMetaType::QVariantList: {
            mustache::data list{mustache::data::type::list};
            for (const QVariant &item : value.toList())
                list.push_back(toData(item));
            return list;
        }
        case QMetaType::Bool: return mustache::data(value.toBool());
        default: return mustache::data(value.toString().toStdString());
    }
}

bool isBlank(QChar c)
{
    // Only these four characters count as blanks, so trimming a tag name leaves any other
    // whitespace in place.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

QString trimmed(QStringView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from).toString();
}

}  // namespace

ReportTemplate::ReportTemplate(const QString &text) : text_(text)
{
    // The template's own scan runs first, and the parser runs only on a template that passed it. A
    // parser error carries no position, so it is reported at the start.
    scan();
    if (!isValid())
        return;
    mustache_ = std::make_unique<mustache::mustache>(text_.toStdString());
    if (!mustache_->is_valid()) {
        fail(QString::fromStdString(mustache_->error_message()), 0);
        mustache_.reset();
    }
}

ReportTemplate::~ReportTemplate() = default;

void ReportTemplate::fail(const QString &what, int position)
{
    errorPosition_ = position;
    error_ = where(position) + QStringLiteral(": ") + what;
}

QString ReportTemplate::where(int position) const
{
    const QStringView before = QStringView(text_).left(position);
    const qsizetype line = before.count(QLatin1Char('\n')) + 1;
    const qsizetype column = position - (before.lastIndexOf(QLatin1Char('\n')) + 1) + 1;
    return ruEn(QStringLiteral("Строка %1, позиция %2"), QStringLiteral("Line %1, column %2")).arg(line).arg(column);
}

// The tags as the Mustache parser will see them, with its rules for the default
// delimiters; stops at the first error.
void ReportTemplate::scan()
{
    struct Open {
        QString name;
        int position;
    };
    std::vector<Open> open;
    const qsizetype size = text_.size();
    qsizetype pos = 0;
    while ((pos = text_.indexOf(QLatin1String("{{"), pos)) >= 0) {
        const int start = int(pos);
        qsizetype contents = pos + 2;
        // A triple tag is closed by three braces and is always a plain variable: its first
        // character is never read as a sigil.
        const bool triple = contents < size && text_[contents] == QLatin1Char('{');
        const QLatin1String closing = triple ? QLatin1String("}}}") : QLatin1String("}}");
        if (triple)
            ++contents;
        const qsizetype end = text_.indexOf(closing, contents);
        if (end < 0)
            return fail(ruEn(QStringLiteral("тег не закрыт"), QStringLiteral("unclosed tag")), start);
        pos = end + closing.size();
        const QString inner = trimmed(QStringView(text_).mid(contents, end - contents));

        // A first character outside the sigil table leaves a variable named by the whole trimmed
        // text; with a sigil, the name is what follows it, trimmed again.
        TemplateTag tag{TemplateTag::Variable, inner, start};
        if (!triple && !inner.isEmpty()) {
            const QChar sigil = inner.front();
            const QString rest = trimmed(QStringView(inner).mid(1));
            if (sigil == QLatin1Char('='))
                return fail(ruEn(QStringLiteral("смена разделителей тегов не поддерживается"),
                                 QStringLiteral("changing the tag delimiters is not supported")),
                            start);
            static const QHash<QChar, TemplateTag::Type> sigils = {
                {QLatin1Char('#'), TemplateTag::Section},    {QLatin1Char('^'), TemplateTag::InvertedSection},
                {QLatin1Char('/'), TemplateTag::SectionEnd}, {QLatin1Char('>'), TemplateTag::Partial},
                {QLatin1Char('&'), TemplateTag::Variable},   {QLatin1Char('!'), TemplateTag::Comment}};
            if (const auto found = sigils.constFind(sigil); found != sigils.constEnd())
                tag = {*found, rest, start};
        }
        if (tag.type == TemplateTag::Section || tag.type == TemplateTag::InvertedSection) {
            // Counts the sections already open around this one, so at most kMaxDepth can be open
            // at once.
            if (int(open.size()) >= kMaxDepth)
                return fail(ruEn(QStringLiteral("разделы вложены глубже %1 уровней"),
                                 QStringLiteral("sections nested deeper than %1 levels"))
                                .arg(kMaxDepth),
                            start);
            open.push_back({tag.name, start});
        } else if (tag.type == TemplateTag::SectionEnd) {
            if (open.empty())
                return fail(ruEn(QStringLiteral("раздел «%1» закрыт, но не открыт"),
                                 QStringLiteral("section \"%1\" closed but never opened"))
                                .arg(tag.name),
                            start);
            // A close that does not match is charged to the section still open: {{#A}}{{/B}} fails
            // with A not closed, at A's position.
            if (open.back().name != tag.name)
                return fail(ruEn(QStringLiteral("раздел «%1» не закрыт"), QStringLiteral("section \"%1\" not closed"))
                                .arg(open.back().name),
                            open.back().position);
            open.pop_back();
        }
        tags_.push_back(std::move(tag));
    }
    // A section still open at the end is reported at the innermost one's position.
    if (!open.empty())
        fail(ruEn(QStringLiteral("раздел «%1» не закрыт"), QStringLiteral("section \"%1\" not closed"))
                 .arg(open.back().name),
             open.back().position);
}

bool ReportTemplate::uses(const QString &dataset) const
{
    // A section at any depth counts, and an inverted section marks the template as well.
    for (const TemplateTag &tag : tags_)
        if ((tag.type == TemplateTag::Section || tag.type == TemplateTag::InvertedSection) && tag.name == dataset)
            return true;
    return false;
}

QStringList ReportTemplate::unknownTags(const std::vector<ReportDataset> &datasets) const
{
    // One scope per open section: the names it adds. A dataset's section adds its
    // aliases and its child list; other sections add nothing.
    std::vector<QSet<QString>> scopes{{ReportDatasets::kDate}};
    // The root scope knows Date and only the outermost dataset's name.
    if (!datasets.empty())
        scopes.back().insert(datasets.front().name);
    // Runs parallel to scopes: the index of the dataset whose row each scope stands in, -1 at the
    // root.
    std::vector<int> datasetOfScope{-1};
    auto known = [&](const QString &name) {
        for (const QSet<QString> &scope : scopes)
            if (scope.contains(name))
                return true;
        return false;
    };
    auto isDataset = [&](const QString &name) {
        for (const ReportDataset &set : datasets)
            if (set.name == name)
                return true;
        return false;
    };
    auto openedDataset = [&](const QString &name) {
        // Lists come only from the innermost row, so a dataset opens only right below its parent.
        const int parent = datasetOfScope.back();
        // With datasets DBTip, DBIdent, DBResult, opening DBResult inside DBTip gives parent 0 and
        // next 1, which holds DBIdent, so the result is -1 and a warning.
        const int next = parent + 1;
        return next < int(datasets.size()) && datasets[next].name == name ? next : -1;
    };

    QStringList warnings;
    auto warn = [&](const TemplateTag &tag) {
        warnings << where(tag.position) + QStringLiteral(": ")
                        + ruEn(QStringLiteral("тег «%1» не соответствует ни одному полю"),
                               QStringLiteral("tag \"%1\" matches no field"))
                              .arg(tag.name);
    };
    for (const TemplateTag &tag : tags_) {
        switch (tag.type) {
            case TemplateTag::Comment: break;
            case TemplateTag::Partial: warn(tag); break;
            case TemplateTag::Variable:
                // A dataset's name used as a variable is warned even where it is known, since it
                // names a list.
                if (!known(tag.name) || isDataset(tag.name))
                    warn(tag);
                break;
            case TemplateTag::Section:
            case TemplateTag::InvertedSection: {
                const int dataset = openedDataset(tag.name);
                QSet<QString> scope;
                if (dataset >= 0) {
                    const ReportDataset &set = datasets[dataset];
                    for (const ReportField &field : set.fields)
                        scope.insert(field.alias);
                    if (!set.pictureAlias.isEmpty())
                        scope.insert(set.pictureAlias);
                    scope << ReportDatasets::kLine << ReportDatasets::kFirst;
                    if (dataset + 1 < int(datasets.size()))
                        scope.insert(datasets[dataset + 1].name);
                } else if (isDataset(tag.name) || !known(tag.name)) {
                    warn(tag);
                }
                scopes.push_back(scope);
                // A non-dataset section inherits the dataset of the scope it stands in, so a
                // dataset can still open inside a condition.
                datasetOfScope.push_back(dataset >= 0 ? dataset : datasetOfScope.back());
                break;
            }
            case TemplateTag::SectionEnd:
                if (scopes.size() > 1) {
                    scopes.pop_back();
                    datasetOfScope.pop_back();
                }
                break;
        }
    }
    return warnings;
}

QString ReportTemplate::render(const QVariantMap &root) const
{
    // A template that failed the scan or the parser renders as an empty string.
    if (!mustache_)
        return {};
    const mustache::data data = toData(root);
    ReportContext context(&data);
    return QString::fromStdString(mustache_->render(context));
}
