/*
 * Holds the SQL that creates the walk-in desk's tables, and the routine that fills them with a
 * fixed demo catalogue for one centre. seedDesk inserts the scan list and then the package list
 * into desk_items under one running position counter. It then adds the contracted companies and
 * four walk-in patients. A negative price or an empty preparation text is passed as an empty
 * optional, so that row carries no price or preparation. seedDesk opens no transaction of its own,
 * which is why its header asks callers to run it inside a write.
 */
#include "desk.h"

#include <array>
#include <string_view>

namespace zuvo::devserver {

// Every statement is CREATE TABLE IF NOT EXISTS, so running the script on a store that already has
// these tables leaves them and their rows untouched. The declared foreign keys cascade deletes
// from providers and orders into the desk rows. Removing a company or a user only clears the
// reference on visits and payments. receipt_links is keyed by the digest, so two links with the
// same digest cannot coexist.
const char* const kDeskSchema = R"SQL(
-- The desk's catalogue: single scans (kind 'test') and packages (kind 'panel'); price NULL
-- until the centre sets one.
CREATE TABLE IF NOT EXISTS desk_items (
    id INTEGER PRIMARY KEY,
    provider_id INTEGER NOT NULL REFERENCES providers(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    name TEXT NOT NULL,
    code TEXT NOT NULL,
    aliases TEXT NOT NULL DEFAULT '',
    price REAL,
    prep TEXT,
    position INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS desk_companies (
    id INTEGER PRIMARY KEY,
    provider_id INTEGER NOT NULL REFERENCES providers(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    discount_percent REAL NOT NULL DEFAULT 0,
    cover_percent REAL NOT NULL DEFAULT 0,
    grades TEXT NOT NULL DEFAULT '[]',
    requires_letter INTEGER NOT NULL DEFAULT 0,
    terms TEXT NOT NULL DEFAULT ''
);
-- What a desk visit carries beyond the order: the payer, the extra visit data, the patient's
-- age unit and the payments taken at the desk.
CREATE TABLE IF NOT EXISTS desk_visits (
    order_id INTEGER PRIMARY KEY REFERENCES orders(id) ON DELETE CASCADE,
    company_id INTEGER REFERENCES desk_companies(id) ON DELETE SET NULL,
    member_no TEXT,
    extras TEXT NOT NULL DEFAULT '{}'
);
CREATE TABLE IF NOT EXISTS desk_payments (
    id INTEGER PRIMARY KEY,
    order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    amount REAL NOT NULL,
    method TEXT NOT NULL,
    created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at INTEGER NOT NULL
);
-- Printable receipts open without the bearer token; the address holds a random secret, and only
-- its digest is kept.
CREATE TABLE IF NOT EXISTS receipt_links (
    token_digest TEXT PRIMARY KEY,
    order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL
);
)SQL";

namespace {

// One catalogue entry as compiled into the program. Every view refers to a string literal or to
// one of the shared constants below, all of which live for the whole run, so an Item never
// outlives its text.
struct Item {
    std::string_view name, code, aliases;
    double price;  // below 0: no price yet
    std::string_view prep;
};

// Preparation texts shared by several entries, kept once so that every entry using them stores
// identical wording.
constexpr std::string_view kFasting = "صيام 6 ساعات قبل الفحص، ويُسمح بالماء.";
constexpr std::string_view kContrast =
    "صيام 4 ساعات، وتحليل وظائف كلى (كرياتينين) حديث، وإبلاغنا بأي حساسية من الصبغة.";
constexpr std::string_view kBladder = "شرب لتر ماء قبل الفحص بساعة وعدم التبول حتى ينتهي.";
constexpr std::string_view kMetal =
    "إبلاغنا بأي جهاز منظم للقلب أو شرائح معدنية، وخلع المعادن والإكسسوار قبل الدخول.";

// The 33 single scans, inserted first with kind 'test', so they take positions 1 to 33 in this
// order. The last two have price -1, which seedDesk turns into a missing price. aliases is one
// space-separated string, stored as is.
const std::array kTests = {
    Item{"أشعة عادية على الصدر", "XR-CHEST", "x-ray chest cxr صدر", 150, ""},
    Item{"أشعة عادية على الركبة", "XR-KNEE", "x-ray knee ركبة", 150, ""},
    Item{"أشعة عادية على العمود الفقري القطني", "XR-LSPINE", "x-ray lumbar spine ظهر", 200, ""},
    Item{"أشعة عادية على العمود الفقري العنقي", "XR-CSPINE", "x-ray cervical spine رقبة", 200, ""},
    Item{"أشعة عادية على الحوض", "XR-PELVIS", "x-ray pelvis", 180, ""},
    Item{"أشعة عادية على الجيوب الأنفية", "XR-SINUS", "x-ray sinuses", 160, ""},
    Item{"أشعة بانوراما على الأسنان", "XR-OPG", "opg panorama dental", 250, ""},
    Item{"سونار على البطن والحوض", "US-ABD", "ultrasound abdomen pelvis", 300, kFasting},
    Item{"سونار على الغدة الدرقية", "US-THY", "ultrasound thyroid", 300, ""},
    Item{"سونار على الثدي", "US-BREAST", "ultrasound breast", 350, ""},
    Item{"سونار حمل (متابعة)", "US-OB", "ultrasound obstetric pregnancy", 300, kBladder},
    Item{"سونار رباعي الأبعاد", "US-4D", "4d ultrasound", 700, ""},
    Item{"دوبلر على أوردة الساقين", "DOP-LLV", "doppler venous legs", 600, ""},
    Item{"دوبلر على شرايين الرقبة", "DOP-CAR", "doppler carotid", 600, ""},
    Item{"أشعة مقطعية على المخ", "CT-BRAIN", "ct brain head", 700, ""},
    Item{"أشعة مقطعية على الصدر", "CT-CHEST", "ct chest hrct", 900, ""},
    Item{"أشعة مقطعية على البطن والحوض بالصبغة", "CT-ABD-C", "ct abdomen contrast", 1800,
         kContrast},
    Item{"أشعة مقطعية على الجيوب الأنفية", "CT-SINUS", "ct sinuses", 800, ""},
    Item{"أشعة مقطعية على المسالك البولية", "CT-KUB", "ct kub stone", 900, ""},
    Item{"أشعة مقطعية على الشريان التاجي", "CT-CORONARY", "ct coronary angiography", 3500,
         kContrast},
    Item{"رنين مغناطيسي على المخ", "MRI-BRAIN", "mri brain", 1500, kMetal},
    Item{"رنين مغناطيسي على الفقرات القطنية", "MRI-LSPINE", "mri lumbar spine", 1500, kMetal},
    Item{"رنين مغناطيسي على الفقرات العنقية", "MRI-CSPINE", "mri cervical spine", 1500, kMetal},
    Item{"رنين مغناطيسي على الركبة", "MRI-KNEE", "mri knee", 1400, kMetal},
    Item{"رنين مغناطيسي على الكتف", "MRI-SHOULDER", "mri shoulder", 1400, kMetal},
    Item{"رنين مغناطيسي على البطن بالصبغة", "MRI-ABD-C", "mri abdomen contrast", 2800, kContrast},
    Item{"رنين مغناطيسي على الثدي", "MRI-BREAST", "mri breast", 3000, kMetal},
    Item{"ماموجرام للثديين", "MAMMO", "mammogram mammography", 600,
         "تجنّب مزيل العرق والبودرة يوم الفحص."},
    Item{"قياس كثافة العظام", "DEXA", "dexa bone density", 500,
         "التوقف عن أقراص الكالسيوم قبل الفحص بيوم."},
    Item{"أشعة بالصبغة على الرحم", "HSG", "hsg hysterosalpingography", 900,
         "يُجرى بين اليوم السابع والعاشر من الدورة."},
    Item{"أشعة بالصبغة على المسالك البولية", "IVU", "ivu ivp contrast urography", 800, kContrast},
    Item{"مسح ذري على العظام", "NM-BONE", "bone scan nuclear", -1, ""},
    Item{"أشعة مقطعية بالإصدار البوزيتروني", "PET-CT", "pet ct", -1, kFasting},
};

// The packages go in after the scans, so the running counter gives them positions 34 to 37; the
// last one has price -1 and so gets no price.
const std::array kPanels = {
    Item{"باقة فحص الصحة العامة", "PK-CHECKUP", "checkup package", 900, kFasting},
    Item{"باقة صحة المرأة", "PK-WOMEN", "women mammogram ultrasound", 1100, ""},
    Item{"باقة العمود الفقري الكامل", "PK-SPINE", "spine mri package", 3800, kMetal},
    Item{"باقة متابعة الحمل", "PK-PREG", "pregnancy follow up", -1, ""},
};

// A contracted company; discount and cover go to discount_percent and cover_percent, and grades is
// JSON text written unchanged into the grades column.
struct Company {
    std::string_view name;
    double discount, cover;
    std::string_view grades;
    bool requiresLetter;
    std::string_view terms;
};

// Grades are arrays of objects with name and cover_percent; a company without grades uses "[]",
// matching the column default.
const std::array kCompanies = {
    Company{
        "مصر للتأمين الصحي", 10, 80,
        R"([{"name":"أ","cover_percent":90},{"name":"ب","cover_percent":80},{"name":"ج","cover_percent":70}])",
        true, "جواب تحويل مختوم من الطبيب، وصورة كارنيه العضوية."},
    Company{"النقابة العامة للمهندسين", 15, 50, "[]", false, "خصم على الأشعة فقط."},
    Company{
        "شركة المقاولون المتحدون", 0, 100,
        R"([{"name":"الإدارة العليا","cover_percent":100},{"name":"العاملون","cover_percent":85}])",
        true, ""},
};

}  // namespace

void seedDesk(Db& db, std::int64_t providerId, std::int64_t now) {
    int position = 0;
    // Captures position by reference and pre-increments it, so the first row written gets 1 and
    // each later call, across both loops, gets the next number.
    auto add = [&](const Item& item, std::string_view kind) {
        db.run(
            "INSERT INTO desk_items (provider_id, kind, name, code, aliases, price, prep, "
            "position) "
            "VALUES (?,?,?,?,?,?,?,?)",
            providerId, kind, item.name, item.code, item.aliases,
            item.price < 0 ? std::optional<double>() : std::optional(item.price),
            item.prep.empty() ? std::optional<std::string_view>() : std::optional(item.prep),
            ++position);
    };
    for (const Item& t : kTests) {
        add(t, "test");
    }
    // Runs after the scans so packages sort after them by position.
    for (const Item& p : kPanels) {
        add(p, "panel");
    }
    // Companies have no position column; they are written in array order, and their terms text may
    // be empty.
    for (const Company& c : kCompanies) {
        db.run(
            "INSERT INTO desk_companies (provider_id, name, discount_percent, cover_percent, "
            "grades, requires_letter, terms) VALUES (?,?,?,?,?,?,?)",
            providerId, c.name, c.discount, c.cover, c.grades, c.requiresLetter, c.terms);
    }
    // Four fixed walk-in patients. The insert has no provider column, so these rows are not tied
    // to providerId, and calling seedDesk for a second centre adds four more.
    const std::array<std::array<std::string_view, 4>, 4> patients = {{
        {"محمود عبد الله", "01012345678", "male", "1980-04-12"},
        {"فاطمة حسن", "01098765432", "female", "1992-09-30"},
        {"خالد إبراهيم", "01234567890", "male", "1975-01-05"},
        {"نادية مصطفى", "01112223334", "female", "1968-11-21"},
    }};
    for (const auto& p : patients) {
        db.run(
            "INSERT INTO patients (name, phone, gender, birth_date, created_at) "
            "VALUES (?,?,?,?,?)",
            p[0], p[1], p[2], p[3], now);
    }
}

}  // namespace zuvo::devserver
