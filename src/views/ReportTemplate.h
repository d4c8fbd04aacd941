#pragma once
// A report template: HTML with Mustache tags whose sections are the report datasets
// and whose fields are the datasets' aliases.
//
//   ReportTemplate t(text);
//   if (!t.isValid()) show(t.error());            // with line and column
//   t.uses("DBResult");                             // which datasets it reads
//   t.unknownTags(datasets);                        // tags that name no alias here
//   QString html = t.render(content.root);
//
// Unlike stock Mustache, a name is looked up whole before a "." splits it into a path
// ("Акт. принятая" is one alias), a list is taken only from the innermost row (a meter
// without results never shows another meter's), partials render nothing, and changing
// the delimiters or nesting sections deeper than kMaxDepth is refused, so a hostile
// template can neither recurse without end nor blow up the output.
#include "views/ReportDatasets.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace kainjow::mustache {
template <typename string_type> class basic_mustache;
}

struct TemplateTag {
    enum Type { Variable, Section, InvertedSection, SectionEnd, Partial, Comment };
    Type type = Variable;
    QString name;
    int position = 0;  // index of the tag's first character in the template
};

class ReportTemplate {
public:
    static constexpr int kMaxDepth = 32;

    explicit ReportTemplate(const QString &text);
    ~ReportTemplate();
    ReportTemplate(const ReportTemplate &) = delete;
    ReportTemplate &operator=(const ReportTemplate &) = delete;

    bool isValid() const { return error_.isEmpty(); }
    // "Строка 3, позиция 7: ..." (or its English form); empty when valid.
    QString error() const { return error_; }
    int errorPosition() const { return errorPosition_; }
    const std::vector<TemplateTag> &tags() const { return tags_; }

    bool uses(const QString &dataset) const;
    // One line per tag that matches no alias, dataset or key where it stands.
    QStringList unknownTags(const std::vector<ReportDataset> &datasets) const;

    // The HTML for the given nested rows; empty for an invalid template.
    QString render(const QVariantMap &root) const;

    QString text() const { return text_; }

private:
    void scan();
    void fail(const QString &what, int position);
    QString where(int position) const;

    QString text_;
    std::vector<TemplateTag> tags_;
    QString error_;
    int errorPosition_ = -1;
    std::unique_ptr<kainjow::mustache::basic_mustache<std::string>> mustache_;
};
