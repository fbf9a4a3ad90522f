/*
 * Keeps a record set's rows in memory and moves a cursor over them. Rows live in a Store shared by
 * every RecordSet attached to it (clones), and each cursor keeps its own view: the visible rows,
 * filtered and sorted, with ids as bookmarks and a position. Edits go to a buffer copied from the
 * row and reach the row on post; a row being inserted is seen only by its own cursor until then.
 * Each master row owns one Store per nested detail, read through the provider when first needed
 * and bound to the detail cursor by syncDetails as the master moves. Row status and the values as
 * read form the change log that applyUpdates turns into RowChange trees, and notifications go
 * through emit helpers that are held while controls are disabled.
 */
#include "platform/dataset/RecordSet.h"

#include "platform/Erro.h"
#include "platform/dialogs/TextosPadrao.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace kivaro {

namespace ds {

// Field definitions, shared by a cursor and its clones through a shared_ptr; addField copies them
// first when they are shared. byName keys are the names upper-cased, so lookups ignore case, and
// its values index fields.
struct Schema {
    std::deque<FieldDef> fields;         // a deque: references to defined fields stay valid
    QHash<QString, int> byName;          // upper-case name → index
};

// Declared ahead because a row holds the stores of its nested detail rows.
struct Store;

// One record of a store. Its id is the bookmark every cursor uses. values are the posted values
// and original the values as read (or as last accepted); post compares them to choose Modified,
// and the revert methods copy original back. A row with pendingOwner set is being inserted: only
// that cursor's view shows it and the change log skips it. details holds one store per detail
// definition of the master, filled by ensureDetailsLoaded while detailsLoaded is false.
struct Row {
    quint64 id = 0;
    QVariantList values;
    QVariantList original;               // as read from the database
    RowStatus status = RowStatus::Unmodified;
    const RecordSet* pendingOwner = nullptr;   // being inserted, not yet posted
    std::vector<std::shared_ptr<Store>> details;
    bool detailsLoaded = false;
};

// Rows are owned through unique_ptr, so the Row pointers held in views stay valid while the vector
// grows or shifts. cursors lists every RecordSet attached (attach and detach keep it), and
// refreshCursors rebuilds each of their views after a change.
struct Store {
    std::vector<std::unique_ptr<Row>> rows;
    std::vector<RecordSet*> cursors;
};

namespace {
// Starts at 1: the value 0 is kept for "no bookmark", which rowOf never finds and bookmark returns
// when there is no current row.
std::atomic<quint64> proximoId{1};
}

// fetch_add returns the value before the increment, so ids run 1, 2, 3...; being atomic, stores
// filled from different threads still get distinct ids.
quint64 novoId() { return proximoId.fetch_add(1); }

// Deep copy of a store's rows (nested details included); ids are kept so that
// cursors find their rows again.
std::vector<std::unique_ptr<Row>> copiarLinhas(const Store& s) {
    std::vector<std::unique_ptr<Row>> out;
    out.reserve(s.rows.size());
    for (const auto& r : s.rows) {
        auto c = std::make_unique<Row>();
        c->id = r->id;
        c->values = r->values;
        c->original = r->original;
        c->status = r->status;
        c->pendingOwner = r->pendingOwner;
        c->detailsLoaded = r->detailsLoaded;
        for (const auto& d : r->details) {
            // The copies' nested stores are new and have no cursors: restoreDetailSnapshot moves
            // only their rows back into the live stores, whose cursor lists stay as they are.
            auto nd = std::make_shared<Store>();
            nd->rows = copiarLinhas(*d);
            c->details.push_back(std::move(nd));
        }
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace ds

using ds::Row;
using ds::Store;

namespace {

// Both an invalid QVariant and a valid one holding a null count as null.
bool nulo(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Puts `a` in place of the first "%s" of the standard text; a text without one is returned
// unchanged.
QString standard(TextoPadrao t, const QString& a) {
    QString s = textoPadrao(t);
    const int i = s.indexOf(QLatin1String("%s"));
    if (i >= 0) s.replace(i, 2, a);
    return s;
}

// Two collators for the Brazilian Portuguese locale, built once on first use as function statics;
// the flag picks the case-insensitive one.
const QCollator& collator(bool caseInsensitive) {
    static const QCollator sensivel = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    static const QCollator insensivel = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return caseInsensitive ? insensivel : sensivel;
}

// Three-way comparison from operator< alone: -1, 0 or 1, e.g. tres(2, 5) is -1 and tres(5, 5) is
// 0.
template <class T>
int tres(const T& x, const T& y) {
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Orders two values of one field: nulls first.
int comparar(const FieldDef& def, const QVariant& a, const QVariant& b, bool caseInsensitive) {
    // A null sorts before any value and two nulls tie: comparing null with 3 gives -1. Numbers,
    // dates and bytes compare as converted values; every other type goes through the collator, so
    // text follows the locale.
    const bool na = nulo(a), nb = nulo(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (def.type) {
    case FieldType::Integer: return tres(a.toLongLong(), b.toLongLong());
    case FieldType::Decimal: return tres(a.toDouble(), b.toDouble());
    case FieldType::Date: return tres(a.toDate(), b.toDate());
    case FieldType::DateTime: return tres(a.toDateTime(), b.toDateTime());
    case FieldType::Bytes: return tres(a.toByteArray(), b.toByteArray());
    default: return collator(caseInsensitive).compare(a.toString(), b.toString());
    }
}

// The text types: sortRows and rowMatches compare these apart from comparar.
bool textual(FieldType t) { return t == FieldType::Text || t == FieldType::FixedText || t == FieldType::Memo; }

// Restores the row context after an event handler, whatever it throws.
struct Contexto {
    // Swaps context_ for the handler's row and puts the saved pointer back in the destructor.
    // readField reads context_ before the current record, so a filter, calculation or getText
    // handler reads the row being evaluated, not the cursor's row.
    const QVariantList*& alvo;
    const QVariantList* antes;
    Contexto(const QVariantList*& a, const QVariantList* novo) : alvo(a), antes(a) { alvo = novo; }
    ~Contexto() { alvo = antes; }
};

QStringList listaCampos(const QString& campos) {
    // Splits a ';' list of field names, trimming each and dropping empty parts: "A; B;;C " gives
    // A, B and C.
    QStringList out;
    for (const QString& c : campos.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = c.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

} // namespace

// ---- Construction ----------------------------------------------------------------

RecordSet::RecordSet(const QString& name, QObject* parent)
    : QObject(parent), name_(name), schema_(std::make_shared<ds::Schema>()) {}

RecordSet::~RecordSet() {
    // Details that still point here lose their master, this set leaves its master's detail list,
    // and the cursor leaves its store, so neither its master, its details nor its store keep a
    // pointer to it.
    for (auto& d : details_)
        if (d.cursor && d.cursor->master_ == this) d.cursor->master_ = nullptr;
    if (master_) {
        auto& v = master_->details_;
        v.erase(std::remove_if(v.begin(), v.end(), [this](const DetailDef& d) { return d.cursor == this; }), v.end());
    }
    detach();
}

// ---- Fields ----------------------------------------------------------------------

void RecordSet::checkDefined() const {
    // Definitions may change only while the set is closed, since open rows hold one value per
    // field in field order.
    if (active()) throw Erro(QStringLiteral("Os campos de %1 não podem ser alterados com o conjunto aberto").arg(name_));
}

FieldDef& RecordSet::addField(const FieldDef& def) {
    // Names are unique ignoring case: 'Nome' and 'NOME' collide. When clones share the schema it
    // is copied first, so their field lists stay as they were; the deque keeps the returned
    // reference valid as more fields are added. handlers_ grows in step so every field has a slot.
    checkDefined();
    const QString chave = def.name.toUpper();
    if (schema_->byName.contains(chave)) throw Erro(QStringLiteral("Campo '%1' duplicado").arg(def.name));
    if (schema_.use_count() > 1) schema_ = std::make_shared<ds::Schema>(*schema_);
    schema_->byName.insert(chave, static_cast<int>(schema_->fields.size()));
    schema_->fields.push_back(def);
    handlers_.resize(schema_->fields.size());
    return schema_->fields.back();
}

void RecordSet::changeFieldDef(int field, const std::function<void(FieldDef&)>& change) {
    // Runs `change` on the definition in place, then puts back its name, type and kind, on which
    // byName and the rows' values depend. The schema is not copied, so clones sharing it see the
    // change as well, and each of them emits fieldDefsChanged.
    FieldDef& d = schema_->fields.at(static_cast<size_t>(field));
    const QString nome = d.name;
    const FieldType tipo = d.type;
    const FieldKind tipoCampo = d.kind;
    change(d);
    d.name = nome;
    d.type = tipo;
    d.kind = tipoCampo;
    // Clones share the fields: each of them is told.
    std::vector<RecordSet*> cursores{this};
    // Clones sharing this schema are found among the cursors of the same store.
    if (store_)
        for (RecordSet* c : store_->cursors)
            if (c != this && c->schema_ == schema_) cursores.push_back(c);
    for (RecordSet* c : cursores) emit c->fieldDefsChanged(field);
}

void RecordSet::clearFields() {
    // A fresh schema, so clones keep the old one.
    checkDefined();
    schema_ = std::make_shared<ds::Schema>();
    handlers_.clear();
}

int RecordSet::fieldCount() const { return static_cast<int>(schema_->fields.size()); }

const FieldDef& RecordSet::fieldDef(int index) const { return schema_->fields.at(static_cast<size_t>(index)); }

// Returns -1 for an unknown name. byName keys are upper-case, so ' nome ' misses the first lookup
// and is found as 'NOME' by the second.
int RecordSet::fieldIndex(const QString& name) const {
    // Names are nearly always given as defined: found as given, without the
    // copies that trimming and upper-casing make.
    if (const auto it = schema_->byName.constFind(name); it != schema_->byName.constEnd()) return *it;
    return schema_->byName.value(name.trimmed().toUpper(), -1);
}

Field RecordSet::field(const QString& name) {
    // Throws for an unknown name, where findField below returns an empty Field instead.
    const int i = fieldIndex(name);
    if (i < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return Field(this, i);
}

Field RecordSet::findField(const QString& name) {
    const int i = fieldIndex(name);
    return i < 0 ? Field() : Field(this, i);
}

QStringList RecordSet::fieldNames() const {
    QStringList out;
    for (const auto& f : schema_->fields) out << f.name;
    return out;
}

const RecordSet::FieldHandlers* RecordSet::fieldHandlers(int field) const {
    // Null for an index outside the handler slots, e.g. -1 from an unknown name.
    if (field < 0 || field >= static_cast<int>(handlers_.size())) return nullptr;
    return &handlers_[static_cast<size_t>(field)];
}

// field() throws for an unknown name before any slot is touched, so handlers are stored only for
// defined fields; each setter replaces the previous handler of its kind.
void RecordSet::onValidate(const QString& f, FieldEvent h) { handlers_[static_cast<size_t>(field(f).index())].validate = std::move(h); }
void RecordSet::onChange(const QString& f, FieldEvent h) { handlers_[static_cast<size_t>(field(f).index())].change = std::move(h); }
void RecordSet::onGetText(const QString& f, GetTextEvent h) { handlers_[static_cast<size_t>(field(f).index())].getText = std::move(h); }
void RecordSet::onSetText(const QString& f, SetTextEvent h) { handlers_[static_cast<size_t>(field(f).index())].setText = std::move(h); }

// ---- Statement -------------------------------------------------------------------

void RecordSet::setParam(const QString& name, const QVariant& value) {
    // Names compare ignoring case; an existing parameter keeps its place in the list and only its
    // value changes, otherwise it is appended.
    for (auto& [n, v] : params_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    params_.emplace_back(name, value);
}

void RecordSet::setPositionalParams(const QVariantList& values) {
    // Drops every earlier positional parameter (empty name) and appends the new values in order,
    // so the '?' marks bind to them; named parameters stay.
    params_.erase(std::remove_if(params_.begin(), params_.end(), [](const auto& p) { return p.first.isEmpty(); }),
                  params_.end());
    for (const QVariant& v : values) params_.emplace_back(QString(), v);
}

QVariant RecordSet::param(const QString& name) const {
    for (const auto& [n, v] : params_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    // An invalid QVariant when no parameter has the name.
    return QVariant();
}

QString RecordSet::updateTable() const {
    // An explicit table wins. Otherwise the first identifier after FROM, upper-cased: "select *
    // from clientes c" gives CLIENTES; a text with no FROM gives an empty name.
    if (!updateTable_.isEmpty()) return updateTable_;
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(commandText_);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// ---- Store binding and notifications ---------------------------------------------

void RecordSet::attach(std::shared_ptr<Store> store) {
    // Attaching the same store again does nothing; otherwise the cursor leaves its old store (view
    // and position cleared) and joins the new store's cursor list. A null store leaves it
    // detached.
    if (store_ == store) return;
    detach();
    store_ = std::move(store);
    if (store_) store_->cursors.push_back(this);
}

void RecordSet::detach() {
    // Leaves the store's cursor list and drops the view, whose row pointers belong to that store.
    if (!store_) return;
    auto& c = store_->cursors;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    store_.reset();
    view_.clear();
    viewIds_.clear();
    pos_ = -1;
}

// Rebuilds the view from the store: deleted rows and other cursors' pending rows are left out, the
// filter and order apply, and this cursor's own pending row is placed, unfiltered and unsorted, at
// pendingPos_. The cursor returns to the row `keep` when it is still visible, else to fallbackPos
// clamped to the view.
void RecordSet::rebuildView(Bookmark keep, int fallbackPos) {
    // Counts the views built, so the locate index knows when it is stale; cached aggregates go
    // too.
    ++viewGeneration_;
    view_.clear();
    viewIds_.clear();
    invalidateAggregates();
    if (!store_) {
        pos_ = -1;
        return;
    }
    Row* pendente = nullptr;
    view_.reserve(store_->rows.size());
    for (const auto& r : store_->rows) {
        if (r->status == RowStatus::Deleted) continue;
        // A row being inserted belongs to one cursor only; it is held aside so the filter and the
        // order never move it away from where the insert put it.
        if (r->pendingOwner) {
            if (r->pendingOwner == this) pendente = r.get();
            continue;
        }
        if (filter_) {
            // The filter reads this row's values through the context, not the cursor's current
            // row.
            Contexto ctx(context_, &r->values);
            if (!filter_(*this)) continue;
        }
        view_.push_back(r.get());
    }
    sortRows(view_);
    if (pendente) {
        // The pending position is clamped: pendingPos_ 5 with 3 other rows puts it at 3, the end.
        const int p = std::clamp(pendingPos_, 0, static_cast<int>(view_.size()));
        view_.insert(view_.begin() + p, pendente);
    }
    viewIds_.clear();
    viewIds_.reserve(view_.size());
    // viewIds_ mirrors view_ by id, so bookmarks are found without touching rows.
    for (const Row* r : view_) viewIds_.push_back(r->id);
    pos_ = -1;
    if (keep)
        for (size_t i = 0; i < view_.size(); ++i)
            if (view_[i]->id == keep) {
                pos_ = static_cast<int>(i);
                break;
            }
    // keep 0 or a row that is gone falls back to the position: fallbackPos 7 with 4 rows gives 3;
    // an empty view leaves -1.
    if (pos_ < 0 && !view_.empty()) pos_ = std::clamp(fallbackPos, 0, static_cast<int>(view_.size()) - 1);
}

namespace {

// Codes made of digits and capitals only (or digits and small letters only)
// collate as their characters compare: no collation needed between them.
// 1: digits and capitals; 2: digits and small letters; 3: digits only; 0 other.
int classeCodigo(const QString& t) {
    // Examples: "AB12" is 1, "ab12" 2, "123" 3, "Ab" and "A-1" 0; an empty text counts as 3.
    bool maiuscula = false, minuscula = false;
    for (QChar ch : t) {
        const char16_t c = ch.unicode();
        if (c >= u'A' && c <= u'Z') maiuscula = true;
        else if (c >= u'a' && c <= u'z') minuscula = true;
        else if (c < u'0' || c > u'9') return 0;
    }
    return maiuscula && minuscula ? 0 : (maiuscula ? 1 : (minuscula ? 2 : 3));
}

const QString& comoTexto(const QVariant& v, QString& guarda) {
    // When the variant holds a QString the reference points into it and nothing is copied;
    // otherwise the converted text goes into `guarda`, which the caller keeps alive while it uses
    // the reference.
    if (v.typeId() == QMetaType::QString) return *static_cast<const QString*>(v.constData());
    guarda = v.toString();
    return guarda;
}

// Two texts of a sort key as their collation ranks compare (see postosTexto):
// nulls first, equal texts tie, codes compare by their characters.
int compararTexto(const QVariant& a, const QVariant& b, bool caseInsensitive) {
    const bool na = nulo(a), nb = nulo(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    QString ga, gb;
    const QString& ta = comoTexto(a, ga);
    const QString& tb = comoTexto(b, gb);
    // Texts sharing one buffer (as copies of one QString do) are equal without comparing
    // characters.
    if ((ta.constData() == tb.constData() && ta.size() == tb.size()) || ta == tb) return 0;
    const int ca = classeCodigo(ta);
    if (ca != 0) {
        const int cb = classeCodigo(tb);
        // Codes of one class, or a digits-only code against any code, compare by character: "A10"
        // and "A9" are both class 1, and "A10" comes first since '1' is below '9'. "AB" against
        // "ab" (classes 1 and 2) goes to the collator.
        if (cb != 0 && (ca == cb || ca == 3 || cb == 3)) return ta < tb ? -1 : 1;
    }
    return collator(caseInsensitive).compare(ta, tb);
}

// Ranks of a text field's values in collation order: equal texts, and texts
// the collation holds equal, share a rank; nulls come first (-1). Each
// distinct text is collated once (by its sort key), so ordering many rows
// costs integer comparisons instead of collations.
std::vector<int> postosTexto(const std::vector<Row*>& rows, int field, bool caseInsensitive) {
    // -1 stays for null values, below every rank, so nulls sort first as in comparar.
    std::vector<int> postos(rows.size(), -1);
    QHash<QString, int> indice;
    std::vector<QString> distintos;
    std::vector<int> idDaLinha(rows.size(), -1);
    // A row whose value is null or not held as a QString clears it, so only QString data of
    // consecutive rows is matched by pointer.
    const QString* anterior = nullptr;   // the text of the row before, when it was one
    for (size_t i = 0; i < rows.size(); ++i) {
        const QVariant& v = rows[i]->values.at(field);
        if (nulo(v)) {
            anterior = nullptr;
            continue;
        }
        const bool texto = v.typeId() == QMetaType::QString;
        const QString t = texto ? *static_cast<const QString*>(v.constData()) : v.toString();
        // A text shared with the row before (read once for both) has its id.
        if (anterior && anterior->constData() == t.constData() && anterior->size() == t.size()) {
            // E.g. two consecutive rows holding copies of one "SP": the second takes the first's
            // id without a hash lookup.
            idDaLinha[i] = idDaLinha[i - 1];
            continue;
        }
        anterior = texto ? static_cast<const QString*>(v.constData()) : nullptr;
        auto it = indice.constFind(t);
        if (it == indice.constEnd()) {
            // Each new distinct text gets the next id, its index in distintos.
            it = indice.insert(t, static_cast<int>(distintos.size()));
            distintos.push_back(t);
        }
        idDaLinha[i] = it.value();
    }
    std::vector<int> ordem(distintos.size());
    for (size_t i = 0; i < ordem.size(); ++i) ordem[i] = static_cast<int>(i);
    std::vector<int> postoDoId(distintos.size(), 0);
    int tipo = 3;  // 3: digits only so far; 1 capitals; 2 small letters; 0 other
    // If every distinct text is a code of one class, digits-only codes mixing with either, plain
    // QString order matches compararTexto and each text gets its own rank: {"B2", "A1", "10"}
    // gives class 1 and ranks 10→0, A1→1, B2→2.
    for (size_t i = 0; i < distintos.size() && tipo != 0; ++i) {
        const int t = classeCodigo(distintos[i]);
        if (t == 0 || (t != 3 && tipo != 3 && t != tipo)) tipo = 0;
        else if (t != 3) tipo = t;
    }
    if (tipo != 0) {
        std::sort(ordem.begin(), ordem.end(),
                  [&](int a, int b) { return distintos[static_cast<size_t>(a)] < distintos[static_cast<size_t>(b)]; });
        for (size_t k = 0; k < ordem.size(); ++k) postoDoId[static_cast<size_t>(ordem[k])] = static_cast<int>(k);
    } else {
        // Otherwise each distinct text is collated once into a sort key.
        const QCollator& c = collator(caseInsensitive);
        std::vector<QCollatorSortKey> chaves;
        chaves.reserve(distintos.size());
        for (const QString& t : distintos) chaves.push_back(c.sortKey(t));
        std::sort(ordem.begin(), ordem.end(), [&](int a, int b) {
            const int r = chaves[static_cast<size_t>(a)].compare(chaves[static_cast<size_t>(b)]);
            // Equal keys order by id, so the sort is deterministic.
            return r != 0 ? r < 0 : a < b;
        });
        int posto = 0;
        for (size_t k = 0; k < ordem.size(); ++k) {
            // Texts whose keys compare equal share a rank: keys k1 < k2 = k3 give ranks 0, 1, 1,
            // so those rows tie and keep their order in the stable sort.
            if (k > 0 && chaves[static_cast<size_t>(ordem[k - 1])].compare(chaves[static_cast<size_t>(ordem[k])]) != 0) ++posto;
            postoDoId[static_cast<size_t>(ordem[k])] = posto;
        }
    }
    // Each row takes its text's rank.
    for (size_t i = 0; i < rows.size(); ++i)
        if (idDaLinha[i] >= 0) postos[i] = postoDoId[static_cast<size_t>(idDaLinha[i])];
    return postos;
}

} // namespace

// Sorts the given row pointers by order_ in place. Keys naming no field are skipped; with no
// usable key or fewer than two rows nothing changes.
void RecordSet::sortRows(std::vector<Row*>& rows) const {
    if (order_.empty()) return;
    std::vector<std::pair<int, SortKey>> chaves;
    for (const auto& k : order_) {
        const int i = fieldIndex(k.field);
        if (i >= 0) chaves.emplace_back(i, k);
    }
    if (chaves.empty() || rows.size() < 2) return;
    const size_t nChaves = chaves.size();
    // Full comparison of one key between two rows, reversed for a descending key; used only in the
    // pass over neighbours.
    auto compararChave = [&](size_t k, const Row& a, const Row& b) {
        const auto& [i, chave] = chaves[k];
        const QVariant& va = a.values.at(i);
        const QVariant& vb = b.values.at(i);
        const int c = textual(fieldDef(i).type) ? compararTexto(va, vb, chave.caseInsensitive)
                                                : comparar(fieldDef(i), va, vb, chave.caseInsensitive);
        return chave.descending ? -c : c;
    };
    // Rows mostly come as their statement ordered them: often already in this
    // order, or at least by its leading keys. One pass over neighbours finds
    // how many leading keys (`seguidas`) the rows already follow; the stable
    // sort then orders only each run of rows tying on those keys, by the
    // remaining keys, and nothing at all when the rows follow every key.
    // `diferem[i]`: the first key on which rows i-1 and i differ, as far as
    // compared (never below `seguidas`, unless they differ there).
    size_t seguidas = nChaves;
    // Example with keys (A, B) and rows (1,y), (1,x), (2,a): rows 0 and 1 tie on A and are out of
    // order on B, so seguidas becomes 1 and diferem[1] is 1; rows 1 and 2 differ on A, so
    // diferem[2] is 0. The rows already follow A, and only the run of rows 0 and 1 is sorted, by
    // B.
    std::vector<size_t> diferem(rows.size(), 0);
    for (size_t i = 1; i < rows.size() && seguidas > 0; ++i) {
        size_t k = 0;
        for (; k < seguidas; ++k) {
            const int c = compararChave(k, *rows[i - 1], *rows[i]);
            // Rows i-1 and i are in order here; the keys after k need not be checked.
            if (c < 0) break;
            if (c > 0) {
                // Out of order on key k: from now on only the keys before it can already hold.
                seguidas = k;
                break;
            }
        }
        diferem[i] = k;
    }
    // In full order already: the rows stay as they came.
    if (seguidas == nChaves) return;
    // Text keys are compared by rank (see postosTexto); other keys by value.
    std::vector<std::vector<int>> postos(nChaves);
    // Ranks are built only for the text keys still to be sorted, over all the rows, indexed by
    // their position in `rows`.
    for (size_t k = seguidas; k < nChaves; ++k)
        if (textual(fieldDef(chaves[k].first).type)) postos[k] = postosTexto(rows, chaves[k].first, chaves[k].second.caseInsensitive);
    // Compares rows by their positions in `rows`, on the keys from seguidas on, since the earlier
    // keys tie within a run. Returning false on a full tie lets stable_sort keep such rows as they
    // came.
    auto menor = [&](int a, int b) {
        for (size_t k = seguidas; k < nChaves; ++k) {
            const auto& [i, chave] = chaves[k];
            int c;
            if (!postos[k].empty()) {
                c = tres(postos[k][static_cast<size_t>(a)], postos[k][static_cast<size_t>(b)]);
            } else {
                c = comparar(fieldDef(i), rows[static_cast<size_t>(a)]->values.at(i), rows[static_cast<size_t>(b)]->values.at(i),
                             chave.caseInsensitive);
            }
            if (c != 0) return chave.descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::vector<int> ordem(rows.size());
    for (size_t i = 0; i < ordem.size(); ++i) ordem[i] = static_cast<int>(i);
    // Splits the positions into runs of rows tying on the first seguidas keys (diferem at least
    // seguidas); with seguidas 0 all the rows form one run.
    for (size_t inicio = 0; inicio < ordem.size();) {
        size_t fim = inicio + 1;
        while (fim < ordem.size() && (seguidas == 0 || diferem[fim] >= seguidas)) ++fim;
        if (fim - inicio > 1) {
            const auto b = ordem.begin();
            std::stable_sort(b + static_cast<std::ptrdiff_t>(inicio), b + static_cast<std::ptrdiff_t>(fim), menor);
        }
        inicio = fim;
    }
    // The row pointers are rebuilt in the sorted order of their positions.
    std::vector<Row*> ordenadas;
    ordenadas.reserve(rows.size());
    for (int i : ordem) ordenadas.push_back(rows[static_cast<size_t>(i)]);
    rows = std::move(ordenadas);
}

// Bookmarks of every row neither deleted nor being inserted, in this cursor's order, whether or
// not the filter shows it.
std::vector<Bookmark> RecordSet::allBookmarks() const {
    std::vector<Bookmark> out;
    if (!store_) return out;
    if (!filter_) {
        // Without a filter the view holds every row in this order: only a row
        // being inserted is left out.
        out.reserve(view_.size());
        for (size_t i = 0; i < view_.size(); ++i)
            if (!view_[i]->pendingOwner) out.push_back(viewIds_[i]);
        return out;
    }
    // With a filter the view lacks rows, so the store's rows are gathered and sorted here instead.
    std::vector<Row*> linhas;
    linhas.reserve(store_->rows.size());
    for (const auto& r : store_->rows)
        if (r->status != RowStatus::Deleted && !r->pendingOwner) linhas.push_back(r.get());
    sortRows(linhas);
    out.reserve(linhas.size());
    for (const Row* r : linhas) out.push_back(r->id);
    return out;
}

QVariant RecordSet::valueAtBookmark(Bookmark b, int field) const {
    // A visible row answers through valueAt (edit buffer included); a row the filter hides is
    // found in the store. Deleted rows, unknown ids and aggregate fields give an invalid value.
    if (const int p = rowOf(b); p >= 0) return valueAt(p, field);
    if (!store_ || field < 0 || field >= fieldCount() || fieldDef(field).kind == FieldKind::Aggregate) return QVariant();
    for (const auto& r : store_->rows)
        if (r->id == b) return r->status == RowStatus::Deleted ? QVariant() : r->values.at(field);
    return QVariant();
}

void RecordSet::resync(Bookmark keep) {
    // Stays on `keep` when still visible, else at the same position, then rebinds details and
    // notifies.
    rebuildView(keep, pos_);
    if (view_.empty()) bof_ = eof_ = true;
    else bof_ = eof_ = false;
    syncDetails();
    emitDataSetChanged();
}

void RecordSet::refreshCursors(Store& store, RecordSet* self, Bookmark keepForSelf) {
    // The cursor list is copied because handlers reached from the signals may attach or detach
    // cursors. Every view is rebuilt before any detail sync or signal, so when signals run each
    // clone's view is already current. `self` returns to keepForSelf; the others stay on their
    // current row, their bookmark read before their view is rebuilt.
    const auto cursores = store.cursors;
    for (RecordSet* c : cursores) {
        c->rebuildView(c == self ? keepForSelf : c->bookmark(), c->pos_);
        c->bof_ = c->eof_ = c->view_.empty();
    }
    for (RecordSet* c : cursores) {
        // A cursor may have been moved to another store by an earlier one's notification.
        if (c->store_.get() != &store) continue;
        c->syncDetails();
        c->emitDataSetChanged();
    }
}

void RecordSet::notifyStore(Bookmark keepForThis) {
    if (!store_) return;
    // Holds the store so it outlives a handler that detaches this cursor, which could drop its
    // last reference.
    auto guarda = store_;
    refreshCursors(*guarda, this, keepForThis);
}

// While controls are disabled a signal is only noted; enableControls then sends one
// dataSetChanged, currentChanged and stateChanged for all of them.
void RecordSet::emitDataSetChanged() {
    if (disableCount_ > 0) {
        pendingNotify_ = true;
        return;
    }
    emit dataSetChanged();
}

void RecordSet::emitCurrentChanged() {
    if (disableCount_ > 0) {
        pendingNotify_ = true;
        return;
    }
    emit currentChanged();
}

void RecordSet::emitStateChanged() {
    if (disableCount_ > 0) {
        pendingNotify_ = true;
        return;
    }
    emit stateChanged();
}

// Held like the others: a held recordChanged is not replayed for its row, only the three signals
// of enableControls.
void RecordSet::emitRecordChanged(int row) {
    if (disableCount_ > 0) {
        pendingNotify_ = true;
        return;
    }
    emit recordChanged(row);
}

void RecordSet::emitFieldChanged(int field) {
    // Aggregates are invalidated even while signals are held, so the next read sees the new value.
    invalidateAggregates();
    if (disableCount_ > 0) {
        pendingNotify_ = true;
        return;
    }
    emit fieldChanged(field);
    // Views showing the record also get its row repainted.
    if (pos_ >= 0) emit recordChanged(pos_);
}

void RecordSet::setState(RecordState s) {
    if (state_ == s) return;
    state_ = s;
    emitStateChanged();
}

// Calls nest: each must be matched by enableControls.
void RecordSet::disableControls() { ++disableCount_; }

void RecordSet::enableControls() {
    // An unmatched call does nothing, so the counter never goes below zero.
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0 && pendingNotify_) {
        pendingNotify_ = false;
        emit dataSetChanged();
        emit currentChanged();
        emit stateChanged();
    }
}

// ---- Current record --------------------------------------------------------------

void RecordSet::checkActive() const {
    if (!active()) throw Erro(QStringLiteral("Operação não permitida em um conjunto de dados fechado (%1)").arg(name_));
}

void RecordSet::checkCanModify() const {
    // readOnly_ refuses every change: insert, edit and delete.
    if (readOnly_) throw Erro(QStringLiteral("Não é possível alterar um conjunto de dados somente leitura (%1)").arg(name_));
}

Row* RecordSet::currentRow() const {
    // Null before the first row or in an empty view.
    if (pos_ < 0 || pos_ >= static_cast<int>(view_.size())) return nullptr;
    return view_[static_cast<size_t>(pos_)];
}

const QVariantList* RecordSet::currentValues() const {
    // While editing, reads see the buffer, with values not posted yet.
    if (editing()) return &buffer_;
    Row* r = currentRow();
    return r ? &r->values : nullptr;
}

QVariant RecordSet::readField(int field) const {
    const FieldDef& d = fieldDef(field);
    // Aggregate fields are computed over the view, not read from a row.
    if (d.kind == FieldKind::Aggregate) return aggregateValue(d.name);
    // context_, set while a handler evaluates a row, wins over the current record; no record, or a
    // list shorter than the field, gives an invalid value.
    const QVariantList* v = context_ ? context_ : currentValues();
    if (!v || field >= v->size()) return QVariant();
    return (*v)[field];
}

QVariant RecordSet::value(const QString& f) const {
    const int i = fieldIndex(f);
    if (i < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(f));
    return readField(i);
}

void RecordSet::setValue(const QString& f, const QVariant& v) {
    const int i = fieldIndex(f);
    if (i < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(f));
    writeField(i, v);
}

QVariant RecordSet::valueOf(int field) const { return readField(field); }
void RecordSet::setValueOf(int field, const QVariant& v) { writeField(field, v); }

QVariant RecordSet::oldValueOf(int field) const {
    // The value as read (or as last accepted) of the row being edited or the current one; for a
    // new row every original value is invalid.
    Row* r = editing() ? editRow_ : currentRow();
    if (!r || field >= r->original.size()) return QVariant();
    return r->original[field];
}

void RecordSet::writeField(int field, const QVariant& v) {
    // Writes into the edit buffer: checks, conversion to the field's type, validation, link
    // propagation to details, recalculation, signals and the change handler, in that order.
    const FieldDef& d = fieldDef(field);
    if (d.kind == FieldKind::Aggregate) throw Erro(standard(TextoPadrao::CampoNaoPodeSerAlterado, d.displayLabel()));
    // calcTarget_ is set only while onCalcFields runs: then only calculated fields may be written,
    // straight into the list being calculated, with no events.
    if (calcTarget_) {
        if (d.kind != FieldKind::Calculated) throw Erro(standard(TextoPadrao::CampoNaoPodeSerAlterado, d.displayLabel()));
        (*calcTarget_)[field] = valores::converter(d, v);
        return;
    }
    checkActive();
    // Outside a calculation, calculated fields are refused even in edit mode.
    if (d.kind == FieldKind::Calculated) throw Erro(standard(TextoPadrao::CampoNaoPodeSerAlterado, d.displayLabel()));
    if (!editing())
        throw Erro(QStringLiteral("Conjunto de dados não está em modo de edição ou inserção (%1)").arg(name_));
    if (d.readOnly) throw Erro(standard(TextoPadrao::CampoNaoPodeSerAlterado, d.displayLabel()));

    const QVariant novo = valores::converter(d, v);
    const QVariant antigo = buffer_[field];
    buffer_[field] = novo;
    // writeSerial_ counts writes per field and editSerial_ changes whenever an edit begins or
    // ends; the catch below uses them to tell what validation did. E.g. a validate handler that
    // sets the field to null before throwing bumps the count, so the null stays instead of the old
    // value.
    const quint64 minhaEscrita = ++writeSerial_[static_cast<size_t>(field)];
    const quint64 edicao = editSerial_;
    modified_ = true;
    // False once the edit this write belongs to has ended (posted, cancelled or replaced by
    // another).
    const auto mesmaEdicao = [&] { return editSerial_ == edicao && editing(); };
    const FieldHandlers& h = handlers_[static_cast<size_t>(field)];
    if (h.validate) {
        try {
            h.validate(Field(this, field));
        } catch (...) {
            // A refused value is undone, unless the validation wrote the field
            // itself (it cleared it) or ended the edit.
            if (mesmaEdicao()) {
                if (writeSerial_[static_cast<size_t>(field)] == minhaEscrita) buffer_[field] = antigo;
                calculate(buffer_);
                emitFieldChanged(field);
            }
            throw;
        }
    }
    // A validate handler that posted or cancelled owns the outcome: the buffer is no longer this
    // edit's.
    if (!mesmaEdicao()) return;
    // Detail link fields follow the new master value before calculated fields and listeners see
    // it.
    propagateLinks(field);
    calculate(buffer_);
    emitFieldChanged(field);
    if (h.change) h.change(Field(this, field));
}

// Clears the calculated fields and lets onCalcFields fill them, reading and writing `values`
// through context_ and calcTarget_. Without a handler they stay null, and without calculated
// fields the handler is not called.
void RecordSet::calculate(QVariantList& values) {
    bool temCalc = false;
    for (int i = 0; i < fieldCount(); ++i)
        if (fieldDef(i).kind == FieldKind::Calculated) {
            values[i] = QVariant();
            temCalc = true;
        }
    if (!temCalc || !onCalcFields) return;
    QVariantList* antes = calcTarget_;
    calcTarget_ = &values;
    // Restaura is declared before ctx, so it is destroyed after it; both put back the previous
    // pointers even when the handler throws, so nested calculations keep their own targets.
    struct Restaura {
        QVariantList*& a;
        QVariantList* v;
        ~Restaura() { a = v; }
    } r{calcTarget_, antes};
    Contexto ctx(context_, &values);
    onCalcFields(*this);
}

void RecordSet::recalculate() {
    // Recomputes the calculated fields of every row in the store, hidden ones included, and of the
    // edit buffer; the view generation moves on because the locate index may hold calculated
    // values.
    if (!store_) return;
    for (auto& r : store_->rows) calculate(r->values);
    if (editing()) calculate(buffer_);
    ++viewGeneration_;
    invalidateAggregates();
    emitDataSetChanged();
}

// ---- Opening -------------------------------------------------------------------

void RecordSet::bindFields(const ProviderRows& rows, std::vector<int>& columnOfField) {
    // With no fields defined, one field per column is made (autoFields_, so close drops them): its
    // type comes from the first non-null value and the declared type. A column whose name repeats
    // an earlier one, ignoring case, adds no second field.
    if (schema_->fields.empty()) {
        autoFields_ = true;
        for (int c = 0; c < rows.columns.size(); ++c) {
            QVariant exemplo;
            for (const auto& r : rows.rows)
                if (!nulo(r[c])) {
                    exemplo = r[c];
                    break;
                }
            const int meta = c < static_cast<int>(rows.metaTypes.size()) ? rows.metaTypes[static_cast<size_t>(c)] : 0;
            if (fieldIndex(rows.columns[c]) < 0)
                addField(FieldDef::make(rows.columns[c], valores::tipoDe(exemplo, meta)));
        }
    }
    QHash<QString, int> colunas;
    // Columns by upper-case name; with repeated names the later column wins.
    for (int c = 0; c < rows.columns.size(); ++c) colunas.insert(rows.columns[c].toUpper(), c);
    columnOfField.assign(static_cast<size_t>(fieldCount()), -1);
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef& d = fieldDef(i);
        // Only stored and joined fields read a column; the rest map to -1. A missing column
        // throws.
        if (d.kind != FieldKind::Stored && d.kind != FieldKind::Joined) continue;
        const int c = colunas.value(d.name.toUpper(), -1);
        if (c < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(d.name));
        columnOfField[static_cast<size_t>(i)] = c;
    }
}

void RecordSet::prepareDetailsOf(Row& row) {
    // One empty store per detail definition, not yet loaded, so ensureDetailsLoaded queries them
    // when first needed.
    row.details.clear();
    for (size_t k = 0; k < details_.size(); ++k) row.details.push_back(std::make_shared<Store>());
    row.detailsLoaded = false;
}

// Replaces the store's rows with those read, each with a new id, its values converted to the field
// types, calculated fields filled and original set to the result.
void RecordSet::loadInto(Store& store, ProviderRows& rows) {
    std::vector<int> col;
    bindFields(rows, col);
    handlers_.resize(static_cast<size_t>(fieldCount()));
    const int campos = fieldCount();
    // Fields read from the columns of the same position (the usual case) take
    // the row as read, converted in place.
    bool mesmaOrdem = static_cast<int>(col.size()) >= rows.columns.size();
    // E.g. fields A, B and calculated C over columns A, B map to {0, 1, -1}: same order. Columns
    // B, A, or more columns than fields, take the general path.
    for (int i = 0; i < campos && mesmaOrdem; ++i) {
        const int c = col[static_cast<size_t>(i)];
        mesmaOrdem = i < rows.columns.size() ? c == i : c < 0;
    }
    store.rows.clear();
    store.rows.reserve(rows.rows.size());
    for (auto& linha : rows.rows) {
        auto r = std::make_unique<Row>();
        r->id = ds::novoId();
        if (mesmaOrdem) {
            // A list read with room for every field, as openFor lets a provider give, is taken
            // whole.
            if (linha.capacity() >= campos) {
                r->values = std::move(linha);
            } else {
                // Moved into a list with room for every field: growing the
                // list read would copy each value.
                r->values.reserve(campos);
                for (QVariant& v : linha) r->values.append(std::move(v));
            }
            for (int i = 0; i < campos; ++i) {
                // Converted in place; fields past the columns are appended as null.
                if (i < r->values.size()) r->values[i] = valores::converter(fieldDef(i), r->values[i]);
                else r->values << QVariant();
            }
        } else {
            r->values.reserve(campos);
            for (int i = 0; i < campos; ++i) {
                const int c = col[static_cast<size_t>(i)];
                // Each field reads its own column; fields without one start null.
                r->values << (c >= 0 ? valores::converter(fieldDef(i), linha[c]) : QVariant());
            }
        }
        // Calculated first: the values as read then share one list with the
        // row's values (calculated fields never count as read or changed).
        prepareDetailsOf(*r);
        calculate(r->values);
        r->original = r->values;
        store.rows.push_back(std::move(r));
    }
}

void RecordSet::open() {
    if (active()) return;
    // A detail opens only with its master and gets its rows from syncDetails, so here it just
    // checks the master is open.
    if (master_) {
        if (!master_->active()) throw Erro(QStringLiteral("O conjunto mestre de %1 não está aberto").arg(name_));
        return;
    }
    if (!provider_) throw Erro(QStringLiteral("Conjunto de dados sem provedor (%1)").arg(name_));
    fire(beforeOpen);
    // Rows are read and loaded into a new store before anything on the set changes, so a failing
    // query throws with the set still closed.
    ProviderRows linhas = provider_->openFor(commandText_, params_, fieldCount());
    auto store = std::make_shared<Store>();
    loadInto(*store, linhas);
    writeSerial_.assign(static_cast<size_t>(fieldCount()), 0);
    attach(store);
    state_ = RecordState::Browse;
    // Starts on the first row, whose details syncDetails then loads.
    rebuildView(0, 0);
    bof_ = true;
    eof_ = view_.empty();
    syncDetails();
    emitStateChanged();
    emitDataSetChanged();
    fire(afterOpen);
    // afterScroll only when there is a row to be on.
    if (!view_.empty()) fire(afterScroll);
}

// An empty in-memory store with the fields as defined; no provider is involved.
void RecordSet::createDataSet() {
    if (active()) close();
    handlers_.resize(static_cast<size_t>(fieldCount()));
    writeSerial_.assign(static_cast<size_t>(fieldCount()), 0);
    attach(std::make_shared<Store>());
    state_ = RecordState::Browse;
    rebuildView(0, 0);
    bof_ = eof_ = true;
    syncDetails();
    emitStateChanged();
    emitDataSetChanged();
}

void RecordSet::close() {
    if (!active()) return;
    if (master_) return;  // a nested set closes with its master
    fire(beforeClose);
    dropEdit(RecordState::Inactive);
    detach();
    bof_ = eof_ = true;
    // Fields made from the columns go with the data, unless details are linked, since their links
    // hold this set's field indices.
    if (autoFields_ && details_.empty()) {
        schema_ = std::make_shared<ds::Schema>();
        handlers_.clear();
        autoFields_ = false;
    }
    // With no current row the details become inactive.
    syncDetails();
    emitStateChanged();
    emitDataSetChanged();
    fire(afterClose);
}

// Re-reads the rows into the same store, so every cursor on it sees them. Pending edits are
// resolved first, and unsaved changes refuse the refresh.
void RecordSet::refresh() {
    checkActive();
    checkBrowseMode();
    fire(beforeRefresh);
    if (changeCount() > 0)
        throw Erro(QStringLiteral("É preciso gravar ou cancelar as alterações antes de atualizar os dados"));
    // Stay on the same key when it comes back.
    QVariantList chave;
    // Key fields of the current row, to find it again; with no key fields the cursor stays at its
    // position, clamped.
    std::vector<int> camposChave;
    for (int i = 0; i < fieldCount(); ++i)
        if (fieldDef(i).key) camposChave.push_back(i);
    if (Row* r = currentRow())
        for (int i : camposChave) chave << r->values.at(i);
    const int posAntes = pos_;
    if (master_) {
        Row* mr = master_->currentRow();
        if (mr) {
            // A detail queries with the master's current row, through its own provider or the
            // master's; with no master row nothing is read.
            auto prov = provider_ ? provider_ : master_->provider_;
            if (!prov) throw Erro(QStringLiteral("Conjunto de dados sem provedor (%1)").arg(name_));
            ProviderRows linhas = prov->openFor(commandText_, master_->parametersFor(*this, *mr), fieldCount());
            loadInto(*store_, linhas);
        }
    } else {
        if (!provider_) throw Erro(QStringLiteral("Conjunto de dados sem provedor (%1)").arg(name_));
        ProviderRows linhas = provider_->openFor(commandText_, params_, fieldCount());
        loadInto(*store_, linhas);
    }
    // E.g. the current row's key ID=7 comes back elsewhere: its new id becomes the target; if it
    // is gone the target stays 0 and the position is used.
    Bookmark alvo = 0;
    if (!chave.isEmpty())
        for (const auto& r : store_->rows) {
            bool igual = true;
            for (size_t k = 0; k < camposChave.size() && igual; ++k)
                igual = r->values.at(camposChave[k]) == chave[static_cast<int>(k)];
            if (igual) {
                alvo = r->id;
                break;
            }
        }
    // refreshCursors falls back to this position for this cursor.
    pos_ = posAntes;
    auto guarda = store_;
    // Views are rebuilt right after loadInto replaced the rows they pointed to.
    refreshCursors(*guarda, this, alvo);
    fire(afterRefresh);
}

void RecordSet::emptyDataSet() {
    // Removes every row of the shared store, for all cursors on it, without marking them deleted,
    // so applyUpdates writes nothing for them.
    checkActive();
    if (editing()) cancel();
    store_->rows.clear();
    notifyStore(0);
}

// ---- Nested details --------------------------------------------------------------

void RecordSet::addDetail(RecordSet& detail, const std::vector<std::pair<QString, QString>>& links) {
    // Links pair a detail field with a master field, resolved to indices now. A set can have one
    // master and cannot be its own detail. `empty` is the store the detail shows while the master
    // is open with no current row.
    checkDefined();
    if (&detail == this || detail.master_) throw Erro(QStringLiteral("Conjunto de detalhe inválido (%1)").arg(detail.name_));
    DetailDef d;
    d.cursor = &detail;
    for (const auto& [campoDetalhe, campoMestre] : links) {
        const int df = detail.fieldIndex(campoDetalhe);
        const int mf = fieldIndex(campoMestre);
        if (df < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(campoDetalhe));
        if (mf < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(campoMestre));
        d.links.emplace_back(df, mf);
    }
    d.empty = std::make_shared<Store>();
    details_.push_back(std::move(d));
    detail.master_ = this;
}

// Parameters for a detail query: its own first, then each ':NAME' in its text that names a master
// field and is not given yet, with that field's value in database form. E.g. 'where PEDIDO =
// :NUMERO' with master NUMERO 15 adds (NUMERO, 15). Names matching no master field are left to the
// detail's own parameters.
Parametros RecordSet::parametersFor(const RecordSet& d, const Row& masterRow) const {
    // The detail's own parameters, then those named after master fields.
    static const QRegularExpression literais(QStringLiteral("'(?:[^']|'')*'"));
    static const QRegularExpression nomes(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    Parametros p = d.params_;
    // Quoted literals are blanked first, so ':X' inside quotes is not taken as a parameter; a
    // doubled quote stays part of the literal.
    QString semLiterais = d.commandText_;
    semLiterais.replace(literais, QStringLiteral("''"));
    auto it = nomes.globalMatch(semLiterais);
    while (it.hasNext()) {
        const QString nome = it.next().captured(1);
        bool ja = false;
        // A name used twice in the text is added once: the second time it is already in p.
        for (const auto& par : p) ja = ja || par.first.compare(nome, Qt::CaseInsensitive) == 0;
        const int mf = fieldIndex(nome);
        if (!ja && mf >= 0) p.emplace_back(nome, valores::paraBanco(fieldDef(mf), masterRow.values[mf]));
    }
    return p;
}

// Reads a row's detail stores once. Inserted and pending rows exist only in memory, so their
// details start empty.
void RecordSet::ensureDetailsLoaded(Row& row) {
    if (row.detailsLoaded) return;
    // Details added after the row was read get empty stores.
    if (row.details.size() != details_.size()) {
        row.details.resize(details_.size());
        for (auto& d : row.details)
            if (!d) d = std::make_shared<Store>();
    }
    if (row.status == RowStatus::Inserted || row.pendingOwner) {
        row.detailsLoaded = true;
        return;
    }
    for (size_t k = 0; k < details_.size(); ++k) {
        RecordSet& d = *details_[k].cursor;
        const Parametros p = parametersFor(d, row);
        // The detail's own provider, else the master's.
        auto prov = d.provider_ ? d.provider_ : provider_;
        if (!prov) throw Erro(QStringLiteral("Conjunto de dados sem provedor (%1)").arg(d.name_));
        ProviderRows linhas = prov->openFor(d.commandText_, p, d.fieldCount());
        d.loadInto(*row.details[k], linhas);
        if (d.writeSerial_.size() != static_cast<size_t>(d.fieldCount()))
            d.writeSerial_.assign(static_cast<size_t>(d.fieldCount()), 0);
    }
    // Set only after every detail loaded: if a query throws, the row is read again on the next
    // access.
    row.detailsLoaded = true;
}

// Binds each detail cursor to the store of the master's current row (loading it), to the shared
// empty store when the master is open without a row, or to none when it is closed, then does the
// same for the detail's own details.
void RecordSet::syncDetails() {
    for (size_t k = 0; k < details_.size(); ++k) {
        RecordSet& d = *details_[k].cursor;
        Row* r = active() ? currentRow() : nullptr;
        std::shared_ptr<Store> s;
        if (r) {
            ensureDetailsLoaded(*r);
            s = r->details[k];
        } else if (active()) {
            s = details_[k].empty;
        }
        // Already bound as it should be: nothing to do, no signals.
        if (d.store_ == s && d.active() == static_cast<bool>(s)) continue;
        // An edit of the detail belongs to a row of the store it leaves; it is dropped without
        // events.
        if (d.editing()) {
            d.buffer_.clear();
            d.editRow_ = nullptr;
            ++d.editSerial_;
        }
        d.attach(s);
        if (!s) d.detach();
        d.handlers_.resize(static_cast<size_t>(d.fieldCount()));
        if (d.writeSerial_.size() != static_cast<size_t>(d.fieldCount()))
            d.writeSerial_.assign(static_cast<size_t>(d.fieldCount()), 0);
        d.modified_ = false;
        const RecordState antes = d.state_;
        d.state_ = s ? RecordState::Browse : RecordState::Inactive;
        d.rebuildView(0, 0);
        d.bof_ = true;
        d.eof_ = d.view_.empty();
        // Recursion rebinds the details of the detail's first row.
        d.syncDetails();
        if (antes != d.state_) d.emitStateChanged();
        d.emitDataSetChanged();
        d.emitCurrentChanged();
    }
}

// When a master link field changes, the detail rows of the row being edited take the new value;
// only loaded details are touched, since unread ones hold no rows here.
void RecordSet::propagateLinks(int masterField) {
    Row* r = editing() ? editRow_ : currentRow();
    if (!r || !r->detailsLoaded) return;
    for (size_t k = 0; k < details_.size(); ++k) {
        const auto& dd = details_[k];
        bool afeta = false;
        for (const auto& [df, mf] : dd.links) afeta = afeta || mf == masterField;
        if (!afeta || k >= r->details.size()) continue;
        Store& s = *r->details[k];
        const QVariant v = buffer_[masterField];
        for (auto& linha : s.rows)
            for (const auto& [df, mf] : dd.links) {
                if (mf != masterField) continue;
                const QVariant nv = valores::converter(dd.cursor->fieldDef(df), v);
                // Rows already holding the value keep their status; others become Modified, while
                // inserted rows stay Inserted. E.g. master CODIGO 10 becoming 11 marks the read
                // detail rows Modified, and buildChanges writes them by their original keys.
                if (linha->values[df] == nv) continue;
                linha->values[df] = nv;
                if (linha->status == RowStatus::Unmodified) linha->status = RowStatus::Modified;
            }
        RecordSet& d = *dd.cursor;
        // A detail being edited gets the value in its buffer too, or posting it would bring back
        // the old one.
        if (d.editing())
            for (const auto& [df, mf] : dd.links)
                if (mf == masterField) d.buffer_[df] = valores::converter(d.fieldDef(df), v);
        // No self: every cursor on the store stays on its row.
        refreshCursors(s, nullptr, 0);
    }
}

// A detail change needs a master row: the master must be open and either editing or on a row, and
// is put into edit so its post carries the detail's changes.
void RecordSet::checkParentState() {
    if (!master_) return;
    if (!master_->active() || (!master_->editing() && master_->isEmpty()))
        throw Erro(QStringLiteral("Registro mestre não informado."));
    if (!master_->editing()) master_->edit();
}

// ---- Cursor -----------------------------------------------------------------------

bool RecordSet::isEmpty() const { return view_.empty(); }
int RecordSet::recordCount() const { return static_cast<int>(view_.size()); }
// 1-based; 0 when there is no current row.
int RecordSet::recNo() const { return pos_ < 0 ? 0 : pos_ + 1; }

// Clamps into the view: pos 10 of 3 rows gives 2. Details follow, and currentChanged goes out,
// only when the row changes.
void RecordSet::moveTo(int pos) {
    const Row* antes = currentRow();
    pos_ = view_.empty() ? -1 : std::clamp(pos, 0, static_cast<int>(view_.size()) - 1);
    if (currentRow() != antes) {
        syncDetails();
        emitCurrentChanged();
    }
}

void RecordSet::first() {
    checkActive();
    // Each move posts or cancels a pending edit first (checkBrowseMode).
    checkBrowseMode();
    fire(beforeScroll);
    moveTo(0);
    bof_ = true;
    eof_ = view_.empty();
    fire(afterScroll);
}

void RecordSet::last() {
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    moveTo(static_cast<int>(view_.size()) - 1);
    eof_ = true;
    // On an empty view bof is set as well as eof.
    bof_ = view_.empty();
    fire(afterScroll);
}

// Returns the rows moved. Asking for more than there are sets eof (or bof): with 3 rows at
// position 1, moveBy(5) moves 1 and sets eof; moveBy(-1) at position 0 moves none and sets bof. At
// eof a forward move, and at bof a backward one, does nothing.
int RecordSet::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    int movidos = 0;
    if (distance > 0 && !eof_) {
        const int alvo = std::min(pos_ + distance, static_cast<int>(view_.size()) - 1);
        movidos = alvo - pos_;
        if (movidos < distance) eof_ = true;
        if (movidos > 0) bof_ = false;
        moveTo(alvo);
    } else if (distance < 0 && !bof_) {
        const int alvo = std::max(pos_ + distance, 0);
        movidos = alvo - pos_;
        if (movidos > distance) bof_ = true;
        if (movidos < 0) eof_ = false;
        moveTo(alvo);
    }
    fire(afterScroll);
    return movidos;
}

void RecordSet::next() { moveBy(1); }
void RecordSet::prior() { moveBy(-1); }

void RecordSet::setRecNo(int recNo) {
    checkActive();
    checkBrowseMode();
    // Numbers outside 1..recordCount and the current number are ignored without events.
    if (recNo < 1 || recNo > recordCount() || recNo == this->recNo()) return;
    fire(beforeScroll);
    moveTo(recNo - 1);
    bof_ = eof_ = false;
    fire(afterScroll);
}

Bookmark RecordSet::bookmark() const {
    // The row's id, 0 without a row; ids do not change when the view is filtered or sorted again.
    if (pos_ < 0 || pos_ >= static_cast<int>(viewIds_.size())) return 0;
    return viewIds_[static_cast<size_t>(pos_)];
}

bool RecordSet::bookmarkValid(Bookmark b) const { return rowOf(b) >= 0; }

bool RecordSet::gotoBookmark(Bookmark b) {
    checkActive();
    checkBrowseMode();
    const int p = rowOf(b);
    if (p < 0) return false;
    fire(beforeScroll);
    moveTo(p);
    bof_ = eof_ = false;
    fire(afterScroll);
    return true;
}

int RecordSet::rowOf(Bookmark b) const {
    // Linear search of the view; 0 is never a row's id.
    if (!b) return -1;
    for (size_t i = 0; i < viewIds_.size(); ++i)
        if (viewIds_[i] == b) return static_cast<int>(i);
    return -1;
}

// ---- Editing ----------------------------------------------------------------------

int RecordSet::addUpdateRecordHook(std::function<void()> hook) {
    // Ids come from a counter, so removing one hook leaves the others' ids valid.
    const int id = nextHookId_++;
    updateHooks_.emplace_back(id, std::move(hook));
    return id;
}

void RecordSet::removeUpdateRecordHook(int id) {
    updateHooks_.erase(std::remove_if(updateHooks_.begin(), updateHooks_.end(),
                                      [id](const auto& h) { return h.first == id; }),
                       updateHooks_.end());
}

// Leaves edit mode before navigation: changes are posted (which may throw, e.g. on a required
// field), an untouched edit is cancelled.
void RecordSet::checkBrowseMode() {
    if (!editing()) return;
    if (modified_) post();
    else cancel();
}

void RecordSet::insert() { beginInsert(false); }
void RecordSet::append() { beginInsert(true); }

// Order: pending edit resolved, beforeInsert, read-only check and master put into edit before the
// row exists. The new row is null in every field, pending for this cursor, with empty loaded
// details.
void RecordSet::beginInsert(bool append) {
    checkActive();
    checkBrowseMode();
    fire(beforeInsert);
    checkCanModify();
    checkParentState();
    fire(beforeScroll);

    auto linha = std::make_unique<Row>();
    linha->id = ds::novoId();
    for (int i = 0; i < fieldCount(); ++i) linha->values << QVariant();
    linha->original = linha->values;
    linha->status = RowStatus::Inserted;
    linha->pendingOwner = this;
    prepareDetailsOf(*linha);
    linha->detailsLoaded = true;
    // Link fields take the master's values, from its buffer while it is being edited.
    if (master_) {
        for (const auto& dd : master_->details_)
            if (dd.cursor == this)
                for (const auto& [df, mf] : dd.links)
                    linha->values[df] = valores::converter(fieldDef(df), master_->readField(mf));
    }
    Row* r = linha.get();
    // Where cancel returns.
    beforeInsert_ = bookmark();
    auto& linhas = store_->rows;
    auto onde = linhas.end();
    // insert places the row before the current one in the store, append at the end; the view puts
    // it at the current position (0 without one) or after the last visible row.
    if (!append)
        if (Row* atual = currentRow())
            onde = std::find_if(linhas.begin(), linhas.end(), [atual](const auto& x) { return x.get() == atual; });
    linhas.insert(onde, std::move(linha));
    pendingPos_ = append ? static_cast<int>(view_.size()) : std::max(pos_, 0);

    buffer_ = r->values;
    editRow_ = r;
    ++editSerial_;
    modified_ = false;
    state_ = RecordState::Insert;
    rebuildView(r->id, pendingPos_);
    bof_ = eof_ = false;
    // If syncing, a signal or onNewRecord throws while this insert is still open, the row is taken
    // out and the cursor returns to where it was before the exception goes on.
    try {
        syncDetails();
        emitStateChanged();
        emitDataSetChanged();
        fire(onNewRecord);
        if (editRow_ == r) calculate(buffer_);
    } catch (...) {
        if (editRow_ == r) {
            auto it = std::find_if(linhas.begin(), linhas.end(), [r](const auto& x) { return x.get() == r; });
            if (it != linhas.end()) linhas.erase(it);
            editRow_ = nullptr;
            buffer_.clear();
            ++editSerial_;
            state_ = RecordState::Browse;
            rebuildView(beforeInsert_, pendingPos_);
            bof_ = eof_ = view_.empty();
            syncDetails();
            emitStateChanged();
            emitDataSetChanged();
        }
        throw;
    }
    if (editRow_ != r) return;  // onNewRecord ended the insertion itself
    // Values set by onNewRecord are defaults: an insert with no other writes is cancelled, not
    // posted, by checkBrowseMode.
    modified_ = false;
    fire(afterInsert);
    fire(afterScroll);
}

void RecordSet::edit() {
    checkActive();
    if (editing()) return;
    // Editing an empty set starts an insert.
    if (view_.empty()) {
        insert();
        return;
    }
    fire(beforeEdit);
    checkCanModify();
    checkParentState();
    Row* r = currentRow();
    if (!r) return;
    // Details are read and deep-copied so cancel can bring back the detail rows changed during
    // this edit.
    ensureDetailsLoaded(*r);
    detailSnapshot_.clear();
    for (const auto& d : r->details) {
        auto copia = std::make_shared<Store>();
        copia->rows = ds::copiarLinhas(*d);
        detailSnapshot_.push_back(std::move(copia));
    }
    buffer_ = r->values;
    editRow_ = r;
    ++editSerial_;
    modified_ = false;
    setState(RecordState::Edit);
    fire(afterEdit);
}

// Posts the buffer into its row. Each step that may run outside code (hooks, details, beforePost)
// is followed by a check that the edit is still open.
void RecordSet::post() {
    checkActive();
    if (!editing()) return;
    // Runs on a copy so a hook may remove itself.
    for (const auto& [id, hook] : std::vector(updateHooks_)) hook();
    if (!editing()) return;
    // Pending detail edits are posted first, so their rows are in the stores when the master is
    // posted.
    for (auto& dd : details_)
        if (dd.cursor->editing()) dd.cursor->post();
    fire(beforePost);
    if (!editing()) return;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef& d = fieldDef(i);
        // Only stored and joined fields are required; the edit stays open when one is null.
        if (d.required && (d.kind == FieldKind::Stored || d.kind == FieldKind::Joined) && nulo(buffer_[i]))
            throw Erro(standard(TextoPadrao::CampoDeveTerValor, d.displayLabel()));
    }
    Row* r = editRow_;
    r->values = buffer_;
    if (state_ == RecordState::Insert) {
        r->status = RowStatus::Inserted;
        r->pendingOwner = nullptr;
    } else if (r->status != RowStatus::Inserted) {
        bool igual = true;
        for (int i = 0; i < fieldCount() && igual; ++i)
            if (fieldDef(i).kind != FieldKind::Calculated && fieldDef(i).kind != FieldKind::Aggregate)
                igual = r->values.at(i) == r->original.at(i);
        r->status = igual ? RowStatus::Unmodified : RowStatus::Modified;
    }
    calculate(r->values);
    dropEdit(RecordState::Browse);
    // The master now counts as changed, so its checkBrowseMode posts it instead of cancelling,
    // which would restore the detail snapshot.
    if (master_ && master_->editing()) master_->modified_ = true;
    // Every cursor on the store rebuilds; this one stays on the posted row.
    notifyStore(r->id);
    emitStateChanged();
    fire(afterPost);
}

// Leaves the edit or insert state, dropping the edit buffer.
void RecordSet::dropEdit(RecordState next) {
    // Moves editSerial_ on so writeField calls still running see their edit has ended. No signals:
    // callers send them.
    buffer_.clear();
    editRow_ = nullptr;
    detailSnapshot_.clear();
    modified_ = false;
    ++editSerial_;
    state_ = next;
}

// Puts back the detail rows saved when the edit of `r` began; cursors on them
// leave any edit of their own (its row is gone).
void RecordSet::restoreDetailSnapshot(ds::Row* r) {
    for (size_t k = 0; k < detailSnapshot_.size() && k < r->details.size(); ++k) {
        r->details[k]->rows = std::move(detailSnapshot_[k]->rows);
        // Cursor states are set without signals; refreshCursors then sends dataSetChanged.
        for (RecordSet* c : r->details[k]->cursors) {
            c->buffer_.clear();
            c->editRow_ = nullptr;
            c->state_ = RecordState::Browse;
        }
        refreshCursors(*r->details[k], nullptr, 0);
    }
}

// Cancels detail edits first, then either removes the pending row and returns to the row current
// before the insert, or restores the detail rows saved by edit; the row itself never changed,
// since edits only touched the buffer.
void RecordSet::cancel() {
    checkActive();
    if (!editing()) return;
    for (auto& dd : details_)
        if (dd.cursor->editing()) dd.cursor->cancel();
    fire(beforeCancel);
    if (!editing()) return;
    const bool eraInsercao = state_ == RecordState::Insert;
    if (eraInsercao) fire(beforeScroll);
    Row* r = editRow_;
    Bookmark voltar = r->id;
    if (eraInsercao) {
        auto& linhas = store_->rows;
        auto it = std::find_if(linhas.begin(), linhas.end(), [r](const auto& x) { return x.get() == r; });
        if (it != linhas.end()) linhas.erase(it);
        voltar = beforeInsert_;
    } else {
        restoreDetailSnapshot(r);
    }
    dropEdit(RecordState::Browse);
    const int antes = pendingPos_;
    // After an insert the fallback is where the new row stood.
    rebuildView(voltar, eraInsercao ? antes : pos_);
    bof_ = eof_ = view_.empty();
    syncDetails();
    emitStateChanged();
    emitDataSetChanged();
    fire(afterCancel);
    if (eraInsercao) fire(afterScroll);
}

// Deleting during an insert is cancelling it. A pending edit is dropped with its detail changes,
// then the row goes: an inserted row never written is removed, any other is marked Deleted and
// kept for the change log, its details loaded so deleteChange can list them.
void RecordSet::deleteRecord() {
    checkActive();
    if (state_ == RecordState::Insert) {
        cancel();
        return;
    }
    if (view_.empty())
        throw Erro(QStringLiteral("Operação não permitida em um conjunto de dados vazio (%1)").arg(name_));
    fire(beforeDelete);
    checkCanModify();
    checkParentState();
    fire(beforeScroll);
    if (state_ == RecordState::Edit) {
        restoreDetailSnapshot(editRow_);
        dropEdit(RecordState::Browse);
        emitStateChanged();
    }
    Row* r = currentRow();
    const int p = pos_;
    if (r->status == RowStatus::Inserted) {
        auto& linhas = store_->rows;
        auto it = std::find_if(linhas.begin(), linhas.end(), [r](const auto& x) { return x.get() == r; });
        if (it != linhas.end()) linhas.erase(it);
    } else {
        ensureDetailsLoaded(*r);
        r->status = RowStatus::Deleted;
    }
    // As in post: the master then posts instead of cancelling.
    if (master_ && master_->editing()) master_->modified_ = true;
    // The cursor stays at the same position: deleting at position 2 of 5 rows leaves it on the row
    // that followed, and deleting the last goes to the new last.
    pos_ = p;
    notifyStore(0);
    fire(afterDelete);
    fire(afterScroll);
}

// ---- Rows by position ---------------------------------------------------------

QVariant RecordSet::valueAt(int row, int field) const {
    // Out-of-range rows or fields give an invalid value; the row being edited shows its buffer.
    if (row < 0 || row >= static_cast<int>(view_.size()) || field < 0 || field >= fieldCount()) return QVariant();
    const FieldDef& d = fieldDef(field);
    if (d.kind == FieldKind::Aggregate) return aggregateValue(d.name);
    const Row* r = view_[static_cast<size_t>(row)];
    if (editing() && r == editRow_) return buffer_[field];
    return r->values[field];
}

// row -1 reads the current record. A getText handler for another row reads that row through
// context_; without a handler the value is formatted by valores::exibir.
QString RecordSet::displayTextAt(int row, int field) {
    const FieldDef& d = fieldDef(field);
    QVariant v;
    const QVariantList* valoresLinha = nullptr;
    if (row < 0) {
        v = readField(field);
    } else {
        if (row >= static_cast<int>(view_.size())) return QString();
        const Row* r = view_[static_cast<size_t>(row)];
        valoresLinha = (editing() && r == editRow_) ? &buffer_ : &r->values;
        v = d.kind == FieldKind::Aggregate ? aggregateValue(d.name) : (*valoresLinha)[field];
    }
    const FieldHandlers& h = handlers_[static_cast<size_t>(field)];
    if (h.getText) {
        if (valoresLinha) {
            Contexto ctx(context_, valoresLinha);
            return h.getText(Field(this, field), true);
        }
        return h.getText(Field(this, field), true);
    }
    return valores::exibir(d, v);
}

RowStatus RecordSet::statusAt(int row) const {
    // Out of range gives Unmodified.
    if (row < 0 || row >= static_cast<int>(view_.size())) return RowStatus::Unmodified;
    return view_[static_cast<size_t>(row)]->status;
}

Bookmark RecordSet::bookmarkAt(int row) const {
    // Out of range gives 0.
    if (row < 0 || row >= static_cast<int>(viewIds_.size())) return 0;
    return viewIds_[static_cast<size_t>(row)];
}

// ---- Change log -----------------------------------------------------------------

int RecordSet::countChanges(const Store& store) {
    int n = 0;
    for (const auto& r : store.rows) {
        if (r->pendingOwner) continue;
        if (r->status != RowStatus::Unmodified) ++n;
        if (r->detailsLoaded)
            for (const auto& d : r->details) n += countChanges(*d);
    }
    return n;
}

int RecordSet::changeCount() const { return store_ ? countChanges(*store_) : 0; }

RowStatus RecordSet::rowStatus() const {
    Row* r = editing() ? editRow_ : currentRow();
    return r ? r->status : RowStatus::Unmodified;
}

namespace {

// Returns every row of a store (and of its nested stores) to its values as read.
void voltarLoja(Store& s, RecordSet& cursor, const std::function<void(RecordSet&, Store&, size_t)>& porDetalhe) {
    // Posted insertions go; the pending row is left to its edit; every other row, deleted ones
    // included, gets its read values and Unmodified. porDetalhe gets each detail store with its
    // index, so the caller picks the detail cursor.
    auto& linhas = s.rows;
    linhas.erase(std::remove_if(linhas.begin(), linhas.end(),
                                [](const auto& r) { return r->status == RowStatus::Inserted && !r->pendingOwner; }),
                 linhas.end());
    for (auto& r : linhas) {
        if (r->pendingOwner) continue;
        r->values = r->original;
        r->status = RowStatus::Unmodified;
        for (size_t k = 0; k < r->details.size(); ++k) porDetalhe(cursor, *r->details[k], k);
    }
}

} // namespace

// Returns the whole tree to its values as read, dropping unsaved changes.
void RecordSet::cancelUpdates() {
    checkActive();
    if (editing()) cancel();
    // voltar and porDetalhe call each other: porDetalhe is declared first and assigned after
    // voltar captures it by reference.
    std::function<void(RecordSet&, Store&, size_t)> porDetalhe;
    std::function<void(RecordSet&, Store&)> voltar = [&](RecordSet& cursor, Store& s) {
        voltarLoja(s, cursor, porDetalhe);
        // Calculated fields are recomputed from the restored values.
        for (auto& r : s.rows) cursor.calculate(r->values);
    };
    porDetalhe = [&](RecordSet& cursor, Store& s, size_t k) {
        if (k < cursor.details_.size()) voltar(*cursor.details_[k].cursor, s);
    };
    voltar(*this, *store_);
    // Nested cursors bound to stores of this one see their rows again.
    std::function<void(RecordSet&)> ressinc = [&](RecordSet& c) {
        // Each bound detail store, at every depth, rebuilds its cursors; this set's own store
        // follows.
        for (auto& dd : c.details_) {
            if (dd.cursor->store_) refreshCursors(*dd.cursor->store_, nullptr, 0);
            ressinc(*dd.cursor);
        }
    };
    ressinc(*this);
    notifyStore(bookmark());
}

// tag is a row id. The search goes depth-first through loaded details, passing the cursor whose
// definitions apply to each store. An inserted row is removed with its details; any other row, a
// deleted one too, gets its read values back. False when no row has the id.
bool RecordSet::revertRow(quint64 tag) {
    // Finds the row anywhere in this set's tree and returns it to its values as read.
    std::function<bool(RecordSet&, Store&)> procurar = [&](RecordSet& cursor, Store& s) -> bool {
        for (auto it = s.rows.begin(); it != s.rows.end(); ++it) {
            Row& r = **it;
            if (r.id == tag) {
                if (r.status == RowStatus::Inserted) {
                    // erase invalidates `it`, but the loop ends right here.
                    s.rows.erase(it);
                } else {
                    r.values = r.original;
                    r.status = RowStatus::Unmodified;
                    cursor.calculate(r.values);
                }
                refreshCursors(s, nullptr, 0);
                return true;
            }
            if (r.detailsLoaded)
                for (size_t k = 0; k < r.details.size() && k < cursor.details_.size(); ++k)
                    if (procurar(*cursor.details_[k].cursor, *r.details[k])) return true;
        }
        return false;
    };
    return store_ && procurar(*this, *store_);
}

void RecordSet::revertRecord() {
    // Reverts the current row's details first, then the row; syncDetails rebinds the details,
    // since the row is gone if it was an insertion.
    checkActive();
    if (editing()) cancel();
    if (Row* r = currentRow()) {
        const quint64 id = r->id;
        // Nested rows of the record go back as well.
        std::function<void(RecordSet&, Store&)> voltar = [&](RecordSet& cursor, Store& s) {
            std::function<void(RecordSet&, Store&, size_t)> porDetalhe = [&](RecordSet& c, Store& d, size_t k) {
                if (k < c.details_.size()) voltar(*c.details_[k].cursor, d);
            };
            voltarLoja(s, cursor, porDetalhe);
            for (auto& x : s.rows) cursor.calculate(x->values);
        };
        for (size_t k = 0; k < r->details.size() && k < details_.size(); ++k) voltar(*details_[k].cursor, *r->details[k]);
        revertRow(id);
        syncDetails();
        for (auto& dd : details_)
            if (dd.cursor->store_) refreshCursors(*dd.cursor->store_, nullptr, 0);
    }
}

namespace {

// Accepts the changes of a store's rows as written, except the rows in `manter`.
void aceitar(Store& s, const std::unordered_set<quint64>& manter) {
    // Deleted rows go unless kept; the other rows make their values the read ones. Kept and
    // pending rows are left whole, their details too.
    auto& linhas = s.rows;
    linhas.erase(std::remove_if(linhas.begin(), linhas.end(),
                                [&](const auto& r) { return r->status == RowStatus::Deleted && !manter.count(r->id); }),
                 linhas.end());
    for (auto& r : linhas) {
        if (r->pendingOwner || manter.count(r->id)) continue;
        r->original = r->values;
        r->status = RowStatus::Unmodified;
        if (r->detailsLoaded)
            for (auto& d : r->details) aceitar(*d, manter);
    }
}

void idsDe(const RowChange& c, std::unordered_set<quint64>& out) {
    // Every row id of a unit: the row and all its nested details.
    out.insert(c.tag);
    for (const auto& d : c.details) idsDe(d, out);
}

} // namespace

void RecordSet::mergeChangeLog() {
    // Accepts every change in memory without writing any.
    checkActive();
    checkBrowseMode();
    aceitar(*store_, {});
    notifyStore(bookmark());
}

void RecordSet::collectTags(Store& store, std::vector<std::pair<quint64, Row*>>& tags) {
    // Every row of the store and of loaded details, with its id.
    for (auto& r : store.rows) {
        tags.emplace_back(r->id, r.get());
        if (r->detailsLoaded)
            for (auto& d : r->details) collectTags(*d, tags);
    }
}

// A delete unit with keys from the values as read, stored key fields only. Nested deletes are
// listed only for detail rows already in the database, when details were loaded and the detail is
// not read-only; a cascade is added either way, by link columns equal to the master's read values.
// E.g. master NUMERO 15 linked to ITENS.PEDIDO gives a cascade on ITENS where PEDIDO is 15.
RowChange RecordSet::deleteChange(Row& row, const RecordSet& cursor) {
    RowChange c;
    c.kind = UpdateKind::Delete;
    c.tag = row.id;
    c.table = cursor.updateTable();
    for (int i = 0; i < cursor.fieldCount(); ++i) {
        const FieldDef& d = cursor.fieldDef(i);
        if (d.key && d.kind == FieldKind::Stored) c.keys.push_back({d.column(), valores::paraBanco(d, row.original[i])});
    }
    for (size_t k = 0; k < cursor.details_.size() && k < row.details.size(); ++k) {
        const RecordSet& dc = *cursor.details_[k].cursor;
        if (row.detailsLoaded && !dc.readOnly_)
            for (auto& dr : row.details[k]->rows)
                if (dr->status != RowStatus::Inserted && !dr->pendingOwner)
                    c.details.push_back(deleteChange(*dr, dc));
        RowChange::Cascade cascata;
        cascata.table = dc.updateTable();
        for (const auto& [df, mf] : cursor.details_[k].links)
            cascata.where.push_back({dc.fieldDef(df).column(), valores::paraBanco(cursor.fieldDef(mf), row.original[mf])});
        // No links or no table: no cascade.
        if (!cascata.where.empty() && !cascata.table.isEmpty()) c.cascades.push_back(std::move(cascata));
    }
    return c;
}

// One RowChange per changed row, with its detail changes nested. Inserts carry writable non-null
// fields; modifies carry writable fields that differ plus keys as read, and count as unchanged
// when only unwritable fields differ. An unchanged row is sent only to carry detail changes.
void RecordSet::buildChanges(Store& store, std::vector<RowChange>& out, const RecordSet& cursor) {
    const QString tabela = cursor.updateTable();
    for (auto& rp : store.rows) {
        Row& r = *rp;
        if (r.pendingOwner) continue;
        if (r.status == RowStatus::Deleted) {
            out.push_back(deleteChange(r, cursor));
            continue;
        }
        RowChange c;
        c.tag = r.id;
        c.table = tabela;
        if (r.status == RowStatus::Inserted) {
            c.kind = UpdateKind::Insert;
            for (int i = 0; i < cursor.fieldCount(); ++i) {
                const FieldDef& d = cursor.fieldDef(i);
                if (d.isWritable() && !nulo(r.values.at(i))) c.values.push_back({d.column(), valores::paraBanco(d, r.values.at(i))});
            }
        } else if (r.status == RowStatus::Modified) {
            c.kind = UpdateKind::Modify;
            for (int i = 0; i < cursor.fieldCount(); ++i) {
                const FieldDef& d = cursor.fieldDef(i);
                if (d.isWritable() && r.values.at(i) != r.original.at(i))
                    c.values.push_back({d.column(), valores::paraBanco(d, r.values.at(i))});
                if (d.key && d.kind == FieldKind::Stored) c.keys.push_back({d.column(), valores::paraBanco(d, r.original[i])});
            }
            c.changed = !c.values.empty();
        } else {
            c.changed = false;
        }
        // Read-only detail cursors contribute nothing.
        if (r.detailsLoaded)
            for (size_t k = 0; k < r.details.size() && k < cursor.details_.size(); ++k)
                if (!cursor.details_[k].cursor->readOnly_) buildChanges(*r.details[k], c.details, *cursor.details_[k].cursor);
        // Deletions first, then changes, then insertions, so that keys freed are reusable.
        std::stable_sort(c.details.begin(), c.details.end(), [](const RowChange& a, const RowChange& b) {
            // Unchanged carriers sort with modifies: [Insert, Delete, Modify] becomes [Delete,
            // Modify, Insert].
            auto ordem = [](const RowChange& x) {
                return x.changed ? (x.kind == UpdateKind::Delete ? 0 : x.kind == UpdateKind::Modify ? 1 : 2) : 1;
            };
            return ordem(a) < ordem(b);
        });
        if (c.changed || !c.details.empty()) out.push_back(std::move(c));
    }
}

// Writes the change log of the whole tree; called on a detail it runs from the master. Returns the
// number of refused rows.
int RecordSet::applyUpdates(int maxErrors) {
    if (master_) return master_->applyUpdates(maxErrors);
    checkActive();
    checkBrowseMode();
    // A read-only set writes nothing and reports no errors.
    if (readOnly_) return 0;
    if (!provider_) throw Erro(QStringLiteral("Conjunto de dados sem provedor (%1)").arg(name_));
    std::vector<RowChange> mudancas;
    buildChanges(*store_, mudancas, *this);
    if (mudancas.empty()) return 0;
    const ApplyResult res = provider_->apply(mudancas, maxErrors);

    // A refused row keeps its whole unit (master and details) in the log.
    std::unordered_set<quint64> manter;
    // A unit with any refused tag stays whole in the log; after a rollback nothing is accepted at
    // all.
    for (const auto& c : mudancas) {
        std::unordered_set<quint64> ids;
        idsDe(c, ids);
        bool recusado = false;
        for (const auto& e : res.errors) recusado = recusado || ids.count(e.tag);
        if (recusado || !res.committed) manter.insert(ids.begin(), ids.end());
    }
    if (res.committed) aceitar(*store_, manter);
    for (auto& dd : details_)
        if (dd.cursor->store_) refreshCursors(*dd.cursor->store_, nullptr, 0);
    notifyStore(bookmark());

    // Each error goes to the reconcile handler with the cursor moved to its row when visible.
    // Abort skips the rest; Cancel and Refresh revert the row to its read values; Merge, after a
    // commit, takes the row's current values as read without writing them, and brings back a
    // refused delete.
    for (const auto& e : res.errors) {
        if (!onReconcileError) continue;
        if (const int p = rowOf(e.tag); p >= 0) moveTo(p);
        const ReconcileAction a = onReconcileError(*this, e.message, e.kind);
        if (a == ReconcileAction::Abort) break;
        if (a == ReconcileAction::Cancel || a == ReconcileAction::Refresh) {
            revertRow(e.tag);
        } else if (a == ReconcileAction::Merge && res.committed) {
            std::vector<std::pair<quint64, Row*>> tags;
            collectTags(*store_, tags);
            for (auto& [id, r] : tags)
                if (id == e.tag) {
                    if (r->status == RowStatus::Deleted) {
                        r->status = RowStatus::Unmodified;
                        r->values = r->original;
                        revertRow(id);
                    } else {
                        r->original = r->values;
                        r->status = RowStatus::Unmodified;
                    }
                    break;
                }
            notifyStore(bookmark());
        }
    }
    return static_cast<int>(res.errors.size());
}

// ---- Filter, order, locate -------------------------------------------------------

void RecordSet::setFilter(Predicate p) {
    // A pending edit is resolved first; the cursor keeps its row when the new filter shows it,
    // else its position.
    if (active()) checkBrowseMode();
    filter_ = std::move(p);
    if (active()) resync(bookmark());
}

void RecordSet::clearFilter() { setFilter(nullptr); }

void RecordSet::setOrder(const std::vector<SortKey>& keys) {
    // Every name is checked before anything changes.
    for (const auto& k : keys)
        if (fieldIndex(k.field) < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(k.field));
    if (active()) checkBrowseMode();
    order_ = keys;
    if (active()) resync(bookmark());
}

void RecordSet::setOrder(const QString& fields, bool descending) {
    std::vector<SortKey> chaves;
    // 'NOME;CIDADE' gives two keys, all in one direction and case-sensitive.
    for (const QString& f : listaCampos(fields)) chaves.push_back({f, descending, false});
    setOrder(chaves);
}

QString RecordSet::orderFieldNames() const {
    QStringList l;
    for (const auto& k : order_) l << k.field;
    // Joined with ';', the form setOrder(QString) reads.
    return l.join(QLatin1Char(';'));
}

// Null searched values match only nulls. Text is compared whole or, with LocatePartialKey, as a
// prefix ("Sil" matches "Silva"), ignoring case on request and without the collator; other types
// compare after converting the searched value to the field's type.
bool RecordSet::rowMatches(const Row& row, const std::vector<int>& campos, const QVariantList& valoresProcurados,
                           LocateOptions options) const {
    const QVariantList& vals = (editing() && &row == editRow_) ? buffer_ : row.values;
    for (size_t k = 0; k < campos.size(); ++k) {
        const FieldDef& d = fieldDef(campos[k]);
        const QVariant& v = vals[campos[k]];
        const QVariant& alvo = valoresProcurados[static_cast<int>(k)];
        if (nulo(alvo)) {
            if (!nulo(v)) return false;
            continue;
        }
        if (nulo(v)) return false;
        if (textual(d.type)) {
            // Compared in place: a locate while typing scans every row, so no
            // copies or case-folded texts are made per row.
            const QString copia = v.typeId() == QMetaType::QString ? QString() : v.toString();
            const QStringView a = v.typeId() == QMetaType::QString
                                      ? QStringView(*static_cast<const QString*>(v.constData()))
                                      : QStringView(copia);
            const QString b = alvo.toString();
            const Qt::CaseSensitivity cs = (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if ((options & LocatePartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0) return false;
        } else {
            const QVariant b = valores::converter(d, alvo);
            if (comparar(d, v, b, false) != 0) return false;
        }
    }
    return true;
}

// Position in the view of the first matching row, or -1. The number of values must equal the
// number of fields.
int RecordSet::findRow(const QString& fields, const QVariantList& values, LocateOptions options) const {
    const QStringList nomes = listaCampos(fields);
    std::vector<int> campos;
    for (const QString& n : nomes) {
        const int i = fieldIndex(n);
        if (i < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(n));
        campos.push_back(i);
    }
    if (campos.empty() || static_cast<int>(campos.size()) != values.size())
        throw Erro(QStringLiteral("Número de valores de pesquisa diferente do número de campos"));
    // A one-field prefix search on the indexed field uses the index, except while editing since
    // the buffer is not in it; -2 means the index cannot answer and the scan runs.
    if (campos.size() == 1 && (options & LocatePartialKey) && !editing() && !locateIndex_.field.isEmpty() &&
        fieldIndex(locateIndex_.field) == campos[0]) {
        const int p = findIndexed(campos[0], values[0], options);
        if (p != -2) return p;
    }
    for (size_t i = 0; i < view_.size(); ++i)
        if (rowMatches(*view_[i], campos, values, options)) return static_cast<int>(i);
    return -1;
}

namespace {

// Case folding as the case-insensitive comparisons do it: code point by code
// point, simple folding.
QString dobrado(QStringView t) {
    // Surrogate pairs are joined so characters beyond the basic plane fold as one; an unpaired
    // surrogate is folded as it stands.
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size();) {
        char32_t c = t[i].unicode();
        qsizetype n = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < t.size() && QChar::isLowSurrogate(t[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(t[i].unicode(), t[i + 1].unicode());
            n = 2;
        }
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            out.append(QChar(QChar::highSurrogate(f)));
            out.append(QChar(QChar::lowSurrogate(f)));
        } else {
            out.append(QChar(static_cast<char16_t>(f)));
        }
        i += n;
    }
    return out;
}

} // namespace

void RecordSet::setLocateIndex(const QString& field) {
    // Naming the same field, in any case, keeps a built index; another field resets it, to be
    // built on first use.
    if (locateIndex_.field.compare(field, Qt::CaseInsensitive) == 0) return;
    locateIndex_ = LocateIndex{};
    locateIndex_.field = field;
}

void RecordSet::prepareLocateIndex(bool caseInsensitive) {
    // Builds the index ahead of a search unless it is current: same field, same view generation
    // and, for text, the same case mode.
    const int f = fieldIndex(locateIndex_.field);
    if (f < 0 || !active()) return;
    if (locateIndex_.built == f && locateIndex_.generation == viewGeneration_ &&
        (!textual(fieldDef(f).type) || locateIndex_.caseInsensitive == caseInsensitive))
        return;
    buildLocateIndex(f, caseInsensitive);
}

// Const yet rebuilds locateIndex_, so searches from const methods can build it. Text fields get
// (text, folded when case is ignored; view position) pairs sorted by text then position; other
// fields get positions sorted by value, stable so equal values keep view order. Nulls are left
// out.
void RecordSet::buildLocateIndex(int field, bool caseInsensitive) const {
    LocateIndex& ix = locateIndex_;
    ix.texts.clear();
    ix.positions.clear();
    ix.built = field;
    ix.caseInsensitive = caseInsensitive;
    ix.generation = viewGeneration_;
    const FieldDef& d = fieldDef(field);
    if (textual(d.type)) {
        ix.texts.reserve(view_.size());
        for (size_t i = 0; i < view_.size(); ++i) {
            const QVariant& v = view_[i]->values.at(field);
            if (nulo(v)) continue;
            const QString t = v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString();
            ix.texts.emplace_back(caseInsensitive ? dobrado(t) : t, static_cast<int>(i));
        }
        std::sort(ix.texts.begin(), ix.texts.end());
    } else {
        ix.positions.reserve(view_.size());
        for (size_t i = 0; i < view_.size(); ++i)
            if (!nulo(view_[i]->values.at(field))) ix.positions.push_back(static_cast<int>(i));
        std::stable_sort(ix.positions.begin(), ix.positions.end(), [&](int a, int b) {
            return comparar(d, view_[static_cast<size_t>(a)]->values.at(field), view_[static_cast<size_t>(b)]->values.at(field), false) < 0;
        });
    }
}

int RecordSet::findIndexed(int field, const QVariant& value, LocateOptions options) const {
    // -2 for a null value. Otherwise the smallest view position among matching rows, or -1.
    if (nulo(value)) return -2;
    const FieldDef& d = fieldDef(field);
    const bool ci = (options & LocateCaseInsensitive) != 0;
    const bool texto = textual(d.type);
    if (locateIndex_.built != field || locateIndex_.generation != viewGeneration_ || (texto && locateIndex_.caseInsensitive != ci))
        buildLocateIndex(field, ci);
    const LocateIndex& ix = locateIndex_;
    int melhor = -1;
    if (texto) {
        // Every key beginning with the text sits in one run of the sorted keys;
        // the first row is the smallest position among them.
        const QString alvo = ci ? dobrado(value.toString()) : value.toString();
        // E.g. keys ANA→4, ANDRE→1, BIA→0 and text 'AN': lower_bound finds ANA, the run holds ANA
        // and ANDRE, and the result is 1.
        auto it = std::lower_bound(ix.texts.begin(), ix.texts.end(), alvo,
                                   [](const std::pair<QString, int>& e, const QString& a) { return e.first < a; });
        for (; it != ix.texts.end() && it->first.startsWith(alvo); ++it)
            if (melhor < 0 || it->second < melhor) melhor = it->second;
    } else {
        if (ix.positions.empty()) return -1;
        // The same conversion as reading the rows: a text that is no value of
        // the field's type is refused.
        const QVariant alvo = valores::converter(d, value);
        // A value the conversion turns null is not searched: -1 without a scan.
        if (nulo(alvo)) return -1;
        auto menor = [&](int p, const QVariant& a) { return comparar(d, view_[static_cast<size_t>(p)]->values.at(field), a, false) < 0; };
        auto maior = [&](const QVariant& a, int p) { return comparar(d, a, view_[static_cast<size_t>(p)]->values.at(field), false) < 0; };
        auto de = std::lower_bound(ix.positions.begin(), ix.positions.end(), alvo, menor);
        auto ate = std::upper_bound(de, ix.positions.end(), alvo, maior);
        // The equal range of values; the smallest position is the first in view order.
        for (auto it = de; it != ate; ++it)
            if (melhor < 0 || *it < melhor) melhor = *it;
    }
    return melhor;
}

// The cursor moves only when a row is found; the pending edit is resolved either way.
bool RecordSet::locate(const QString& fields, const QVariantList& values, LocateOptions options) {
    checkActive();
    checkBrowseMode();
    const int p = findRow(fields, values, options);
    if (p < 0) return false;
    fire(beforeScroll);
    moveTo(p);
    bof_ = eof_ = false;
    fire(afterScroll);
    return true;
}

QVariant RecordSet::lookup(const QString& fields, const QVariantList& values, const QString& resultField) {
    checkActive();
    // Does not move the cursor; an exact, case-sensitive search. An unknown result field throws.
    const int p = findRow(fields, values, 0);
    const int f = field(resultField).index();
    return p < 0 ? QVariant() : valueAt(p, f);
}

// ---- Clone cursors ---------------------------------------------------------------

void RecordSet::cloneCursor(RecordSet& source, bool reset) {
    source.checkActive();
    if (active() && !master_) close();
    schema_ = source.schema_;
    handlers_.assign(static_cast<size_t>(fieldCount()), FieldHandlers{});
    writeSerial_.assign(static_cast<size_t>(fieldCount()), 0);
    provider_ = source.provider_;
    commandText_ = source.commandText_;
    params_ = source.params_;
    // The source's table as resolved, so the clone needs no statement to find it.
    updateTable_ = source.updateTable();
    if (reset) {
        filter_ = nullptr;
        order_.clear();
    } else {
        filter_ = source.filter_;
        order_ = source.order_;
    }
    attach(source.store_);
    state_ = RecordState::Browse;
    rebuildView(source.bookmark(), 0);
    bof_ = eof_ = view_.empty();
    emitStateChanged();
    emitDataSetChanged();
}

// ---- Aggregates ------------------------------------------------------------------

QVariant RecordSet::aggregateValue(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(name));
    const FieldDef& d = fieldDef(i);
    if (d.kind != FieldKind::Aggregate) return QVariant();
    // Sized again when the number of fields changed.
    if (aggregates_.size() != static_cast<size_t>(fieldCount())) aggregates_.assign(static_cast<size_t>(fieldCount()), std::nullopt);
    auto& cache = aggregates_[static_cast<size_t>(i)];
    if (cache) return *cache;
    const int src = fieldIndex(d.aggregateOf);
    if (src < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(d.aggregateOf));
    const FieldDef& sd = fieldDef(src);
    double soma = 0;
    int n = 0;
    QVariant minimo, maximo;
    for (const Row* r : view_) {
        if (r->pendingOwner) continue;
        const QVariant& v = r->values[src];
        if (nulo(v)) continue;
        ++n;
        // Only numeric fields add to the sum; Min and Max use comparar for any type.
        if (sd.type == FieldType::Integer || sd.type == FieldType::Decimal) soma += v.toDouble();
        if (nulo(minimo) || comparar(sd, v, minimo, false) < 0) minimo = v;
        if (nulo(maximo) || comparar(sd, v, maximo, false) > 0) maximo = v;
    }
    QVariant res;
    switch (d.aggregate) {
    case AggregateFunction::Sum: if (n) res = soma; break;
    case AggregateFunction::Avg: if (n) res = soma / n; break;
    case AggregateFunction::Count: res = static_cast<qlonglong>(n); break;
    case AggregateFunction::Min: res = minimo; break;
    case AggregateFunction::Max: res = maximo; break;
    }
    cache = res;
    return res;
}

} // namespace kivaro
