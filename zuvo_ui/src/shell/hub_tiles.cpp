/*
 * Builds the list of settings-hub tiles a membership may see. One fixed table pairs each tile with
 * the condition that shows it. Conditions are either the membership's role or its permission
 * checks. A single pass then keeps, in table order, the rows whose condition held and whose target
 * the caller reports as available. The tiles come back by value, so the result does not depend on
 * the membership after the call.
 */
#include "shell/hub_tiles.h"

#include "kit/theme.h"

namespace zuvo::ui {

std::vector<HubTile> hubTilesFor(const Membership& m,
                                 const std::function<bool(const QString&)>& available) {
    // Exact, case-sensitive comparison against each listed role. An unlisted or empty role matches
    // nothing.
    auto roleIn = [&m](std::initializer_list<const char*> roles) {
        for (const char* r : roles) {
            if (m.role == QLatin1String(r)) {
                return true;
            }
        }
        return false;
    };
    // Both role flags are worked out once, because many rows reuse them.
    const bool owner = m.role == QLatin1String("owner");
    const bool manager = roleIn({"owner", "manager"});
    // Couples a visibility condition with its tile. Every condition in the table is evaluated when
    // the array is built, including conditions for tiles that will later be dropped.
    struct Row {
        bool shown;
        HubTile tile;
    };
    // The order of this table is the order shown in the hub. Rows with the same group string sit
    // together, and a default-constructed iconColor leaves the tile with the default colour. For
    // example, with role "cashier" the role rows kept are the drawer shift, support, password
    // change, supplies and incoming payments. Attendance is kept too, and any further rows depend
    // on the membership's permission checks.
    const Row rows[] = {
        {owner, {"OwnerTiles", "المرتبات", "مرتب كل موظف كل شهر", "badge", {}, "screen:payroll"}},
        {owner,
         {"OwnerTiles",
          "الفروع",
          "فروعك وأرقامها، وإضافة فرع",
          "account_tree",
          {},
          "screen:branches"}},
        {owner,
         {"OwnerTiles",
          "حسابات كل الفروع",
          "الخزينة والمبيعات والطلبات لكل فرع وبالمجموع",
          "account_balance_wallet",
          {},
          "screen:branchAccounts"}},
        {manager,
         {"MarketTiles",
          "استيراد وتصدير البيانات",
          "من Excel أو CSV وإليها: القوائم والمبيعات والطلبات",
          "import_export",
          {},
          "screen:dataTransfer"}},
        {manager,
         {"MarketTiles",
          "التعاقدات",
          "الشركات والنقابات والتأمين: الخصم ونسبة التحمّل والدرجات والشروط",
          "handshake",
          {},
          "screen:contracts"}},
        {roleIn({"owner", "manager", "pharmacist", "cashier", "receptionist", "technician"}),
         {"MarketTiles",
          "وردية الخزنة",
          "افتح واقفل الدرج واعرف العجز والزيادة",
          "point_of_sale",
          {},
          "screen:shift"}},
        {manager,
         {"MarketTiles",
          "باقات الأشعة",
          "عدة فحوص أشعة باسم وسعر واحد",
          "dashboard",
          {},
          "screen:panels"}},
        {true, {"MarketTiles", "الدعم", "راسل فريق زوفو", "support_agent", {}, "screen:support"}},
        {true,
         {"MarketTiles",
          "تغيير كلمة المرور",
          "مع تسجيل الخروج من الأجهزة الأخرى",
          "lock",
          {},
          "screen:changePassword"}},
        {true,
         {"InventoryCrmTiles",
          "مخزون المستلزمات",
          "الأرصدة والتشغيلات وتواريخ الانتهاء والنواقص",
          "inventory",
          {},
          "screen:supplies"}},
        {roleIn({"owner", "manager", "receptionist"}),
         {"InventoryCrmTiles",
          "عملاء الإعلانات",
          "سجّل المتصلين من كل منصة وتابعهم حتى الحجز",
          "campaign",
          {},
          "screen:crm"}},
        {manager || roleIn({"receptionist", "cashier", "pharmacist", "technician"}),
         {"MoneyTiles",
          "المدفوعات الواردة",
          "راجع تحويلات المرضى وأكّد استلامها",
          "price_check",
          {},
          "screen:paymentsInbox"}},
        {manager,
         {"MoneyTiles",
          "طرق الدفع والعربون",
          "إنستاباي، محفظة، إيداع، نقدًا",
          "account_balance",
          {},
          "screen:paymentAccounts"}},
        {manager,
         {"MoneyTiles",
          "قائمة الأسعار",
          "أسعار الكشف والخدمات والعلاج",
          "sell",
          {},
          "screen:priceList"}},
        {manager,
         {"MoneyTiles",
          "موقع المكان على الخريطة",
          "",
          "location_on",
          {},
          "screen:facilityLocation"}},
        {true,
         {"hub", "الحضور والانصراف والبصمة", "تسجيل الحضور والانصراف وسجل أجهزة البصمة والورديات",
          "fingerprint", colors::blue, "/attendance"}},
        {m.canAny({"accounting.view", "accounting.manage", "accounting.close_day"}),
         {"hub", "الحسابات والمالية", "شجرة الحسابات، الخزنات، المصروفات، نسب الأطباء والميزانية",
          "account_balance", colors::teal, "/accounting"}},
        {m.isOwner(),
         {"hub",
          "الموظفون والصلاحيات",
          "إنشاء حسابات الموظفين وتحديد صلاحياتهم والبصمة",
          "group",
          {},
          "/staff"}},
        {m.can("reports.view"),
         {"hub", "التقارير", "الإيراد والمبيعات والأداء", "bar_chart", {}, "/reports"}},
        {m.canManage(),
         {"hub",
          "الشركات والتحويلات",
          "أسعار الشركات والمستحقات عليها، ومن يقوم بالتحويل",
          "domain",
          {},
          "screen:companies"}},
        {roleIn({"owner", "manager", "technician", "doctor"}),
         {"hub", "كتالوج الأشعة", "الأشعة وأسعارها وتعليمات التحضير", "list", {}, "/scans"}},
    };
    // Filters the table without reordering it.
    std::vector<HubTile> out;
    for (const Row& row : rows) {
        // An empty available function lets every shown row through. Otherwise a row is kept only
        // when the function accepts its target.
        if (row.shown && (!available || available(row.tile.target))) {
            out.push_back(row.tile);
        }
    }
    return out;
}

}  // namespace zuvo::ui
