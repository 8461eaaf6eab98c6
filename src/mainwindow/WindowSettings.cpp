/*
 * Loads and saves WindowState through one table of keys. Each row names a section and a key and
 * holds a function that returns a reference to the matching field of a state. LoadWindowState
 * copies defaults and visits every row with Reader, which overwrites the field with what the file
 * holds. SaveWindowState visits the same rows, in the same order, with Writer. The variant
 * alternative a row holds selects the Reader or Writer overload, and so the file format of that
 * value.
 */
#include "mainwindow/WindowSettings.h"

#include <variant>

#include "platform/SettingsFile.h"

namespace vorlix {

namespace {

constexpr char kSection[] = "Form1";
// Later settings keep a section of their own, so the window's keys stay as they were.
constexpr char kDocumentsSection[] = "Dokumente";
constexpr char kDateSection[] = "Datum";

// A plain function pointer that yields one field of a state. The unary + on each lambda below
// turns the lambda into such a pointer so it fits the variant.
template <typename T>
using Field = T& (*)(WindowState&);

// One row per key of the file, in the file's order: loading and saving both read
// this table, so a key is named in one place only.
struct SettingKey {
    // Section names are shared constants, so rows of one section always spell it alike.
    const char* section;
    const char* name;
    std::variant<Field<std::string>, Field<int32_t>, Field<bool>, Field<DateKind>, Field<QDate>> field;
};

// Adding a key takes one row here. The lambda's return type must match one of the variant's five
// field kinds, or the row does not compile.
const SettingKey kKeys[] = {
    {kSection, "Bounds", +[](WindowState& s) -> std::string& { return s.Bounds; }},
    {kSection, "suiEdit1text", +[](WindowState& s) -> std::string& { return s.Criteria.namePatterns; }},
    {kSection, "suiEdit2text", +[](WindowState& s) -> std::string& { return s.Criteria.contentText; }},
    {kSection, "suiEdit3text", +[](WindowState& s) -> std::string& { return s.Criteria.excludePatterns; }},
    {kSection, "Path", +[](WindowState& s) -> std::string& { return s.Path; }},
    {kSection, "ShellTreeWidth", +[](WindowState& s) -> int32_t& { return s.ShellTreeWidth; }},
    {kSection, "MinFileSize", +[](WindowState& s) -> int32_t& { return s.Criteria.minSizeKb; }},
    {kSection, "MaxFileSize", +[](WindowState& s) -> int32_t& { return s.Criteria.maxSizeKb; }},
    {kSection, "cbHidden", +[](WindowState& s) -> bool& { return s.Criteria.includeHidden; }},
    {kSection, "suiPanel3pushed", +[](WindowState& s) -> bool& { return s.Criteria.sizePanelRolled; }},
    {kSection, "suiPanel4pushed", +[](WindowState& s) -> bool& { return s.Criteria.attributePanelRolled; }},
    {kSection, "ShellTreeExpand", +[](WindowState& s) -> bool& { return s.ShellTreeExpand; }},
    {kSection, "ShellTreeFiles", +[](WindowState& s) -> bool& { return s.ShellTreeFiles; }},
    {kSection, "cbCase", +[](WindowState& s) -> bool& { return s.Criteria.nameCase; }},
    {kSection, "ShowHint", +[](WindowState& s) -> bool& { return s.ShowHint; }},
    {kSection, "F2", +[](WindowState& s) -> bool& { return s.F2; }},
    {kSection, "PatternCase", +[](WindowState& s) -> bool& { return s.Criteria.contentCase; }},
    {kSection, "lv1Columns", +[](WindowState& s) -> std::string& { return s.lv1Columns; }},
    {kDocumentsSection, "Durchsuchen", +[](WindowState& s) -> bool& { return s.Criteria.documents; }},
    {kDateSection, "Eingeklappt", +[](WindowState& s) -> bool& { return s.Criteria.date.panelRolled; }},
    {kDateSection, "Zeit", +[](WindowState& s) -> DateKind& { return s.Criteria.date.which; }},
    {kDateSection, "VonAktiv", +[](WindowState& s) -> bool& { return s.Criteria.date.fromOn; }},
    {kDateSection, "Von", +[](WindowState& s) -> QDate& { return s.Criteria.date.from; }},
    {kDateSection, "BisAktiv", +[](WindowState& s) -> bool& { return s.Criteria.date.toOn; }},
    {kDateSection, "Bis", +[](WindowState& s) -> QDate& { return s.Criteria.date.to; }},
};

// A time is kept as its number in DateKind, a day as yyyy-MM-dd.
constexpr int32_t kLastDateKind = static_cast<int32_t>(DateKind::Created);

// String, integer and bool reads pass the field's current value as the default, so the value taken
// from defaults is what the read falls back on.
struct Reader {
    const SettingsFile& ini;
    const char* section;
    const char* key;
    WindowState& state;
    void operator()(Field<std::string> f) const { f(state) = ini.ReadString(section, key, f(state)); }
    void operator()(Field<int32_t> f) const { f(state) = ini.ReadInteger(section, key, f(state)); }
    void operator()(Field<bool> f) const { f(state) = ini.ReadBool(section, key, f(state)); }
    void operator()(Field<DateKind> f) const
    {
        // -1 stands for a missing key. Only numbers from 0 through kLastDateKind are taken;
        // anything else, -1 included, leaves the field as it was.
        const int32_t n = ini.ReadInteger(section, key, -1);
        if (n >= 0 && n <= kLastDateKind)
            f(state) = static_cast<DateKind>(n);
    }
    void operator()(Field<QDate> f) const
    {
        // An empty or malformed text gives an invalid QDate, which is ignored, so the earlier day
        // stays.
        const QDate day = QDate::fromString(QString::fromStdString(ini.ReadString(section, key, "")), Qt::ISODate);
        if (day.isValid())
            f(state) = day;
    }
};

struct Writer {
    SettingsFile& ini;
    const char* section;
    const char* key;
    WindowState& state;
    void operator()(Field<std::string> f) const { ini.WriteString(section, key, f(state)); }
    void operator()(Field<int32_t> f) const { ini.WriteInteger(section, key, f(state)); }
    void operator()(Field<bool> f) const { ini.WriteBool(section, key, f(state)); }
    void operator()(Field<DateKind> f) const { ini.WriteInteger(section, key, static_cast<int32_t>(f(state))); }
    // Days are written in ISO form, which is the only form the Reader parses back.
    void operator()(Field<QDate> f) const { ini.WriteString(section, key, f(state).toString(Qt::ISODate).toStdString()); }
};

} // namespace

WindowState LoadWindowState(const SettingsFile& ini, const WindowState& defaults)
{
    WindowState state = defaults;
    for (const SettingKey& k : kKeys)
        std::visit(Reader{ini, k.section, k.name, state}, k.field);
    return state;
}

void SaveWindowState(SettingsFile& ini, const WindowState& state)
{
    // Each Field takes a non-const state, so the Writer works on a copy although it only reads
    // through it.
    WindowState copy = state;
    for (const SettingKey& k : kKeys)
        std::visit(Writer{ini, k.section, k.name, copy}, k.field);
}

} // namespace vorlix
