/*
 * Sets CShopDlgBase up as a gift dialog for one item or a package; all behaviour lives in that
 * base.
 */
#include "dialogs/ShopGiftDlg.h"

CShopGiftDlg::CShopGiftDlg(const SCatalogueEntry& record, const IShopHost& shop)
    : CShopDlgBase(AsSet(record), shop, {kLayout, "PlayerName", "Map1", true, false})
{
}

CShopPackGiftDlg::CShopPackGiftDlg(const SCatalogueSet& record, const IShopHost& shop)
    : CShopDlgBase(record, shop, {kLayout, "PlayerName", "ShopPackDlgMap", true, true})
{
}
