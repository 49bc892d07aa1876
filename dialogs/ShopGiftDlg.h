/*
 * The shop's gift dialogs: CShopGiftDlg for one catalogue item,
 * CShopPackGiftDlg for a package. The player picks an option, names the
 * receiver (typed or picked from the friend list) and writes a title and a
 * text that reach the receiver with the gift. The frame, the option list,
 * the discount, the friend picker, the wait and the owner's part are those
 * of the purchase dialogs (dialogs/ShopDlg.h). An empty receiver is refused
 * here and nothing is sent; every refusal from the server leaves the
 * dialog open with what was typed.
 */
#pragma once

#include "dialogs/ShopDlg.h"

class CShopGiftDlg : public CShopDlgBase {
public:
    static constexpr const char* kLayout = "ShopDlg\\ShopGiftDlg.xml";
    CShopGiftDlg(const SCatalogueEntry& record, const IShopHost& shop);
};

class CShopPackGiftDlg : public CShopDlgBase {
public:
    static constexpr const char* kLayout = "ShopDlg\\ShopPackGiftDlg.xml";
    CShopPackGiftDlg(const SCatalogueSet& record, const IShopHost& shop);
};
