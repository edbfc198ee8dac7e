// What the main window holds of the leather catalog and the parts repository:
// the two stores, owned for the life of the window, and the leathers the
// leather panel's list shows. The window holds it as `catalogs`.
#pragma once

#include <memory>
#include <vector>

class TKV_Catalog;
class TKV_CatalogDict;
class TPartsRepositoryStore;

struct TCatalogState {
    std::shared_ptr<TKV_CatalogDict> FCatalogDict;
    std::shared_ptr<TPartsRepositoryStore> FRepository;
    // The leathers the list's items show, item by item; item 0 is the "-" entry's.
    std::vector<TKV_Catalog*> FLeatherListItems;
    std::shared_ptr<TKV_Catalog> FNoLeatherItem;
};
