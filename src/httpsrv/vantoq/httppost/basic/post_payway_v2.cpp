/*
 * Answers a picker request for pay ways, taking them from the dictionary or from the payments
 * already recorded. PaywaySome passes one description to QuerySome, and that description links to
 * the second and states which request parameter and value lead to it. Both descriptions offer the
 * same id and name fields, so a caller reads the answer the same way whichever source was used.
 */
#include "httpsrv/vantoq/httppost/basic/post_payway_v2.h"

#include "httpsrv/vantoq/query_some.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

// The pay ways that receipts use, each once (receipt filters ask for them with for=receipt).
const httpbase::PickerDef kReceiptPayways{.table = "dbo.Payment",
                                          .fields = {{"id", "payment"}, {"name", "payment"}},
                                          .default_keyword_fields = {"id"},
                                          .default_query_fields = {"id", "name"},
                                          .group_by = "payment",
                                          .default_order = "payment",
                                          .extra_condition = "payment is not null and payment <> ''"};

// The dictionary is the source unless the request carries for=receipt, which leads to
// kReceiptPayways. That object is referred to by address, so it has to stand above this one and
// outlive it. The dictionary needs no grouping clause here, while the payment table repeats a pay
// way on many rows and is grouped to give each once.
const httpbase::PickerDef kPaywaySome{.table = "dbo.DictPayway",
                                      .fields = {{"id", "payway"}, {"name", "payway"}},
                                      .default_keyword_fields = {"id"},
                                      .default_query_fields = {"id", "name"},
                                      .default_order = "payway",
                                      .choice_param = "for",
                                      .choice_value = "receipt",
                                      .chosen = &kReceiptPayways};

}  // namespace

Reply PaywaySome(Request& r) {
    return QuerySome(r, kPaywaySome);
}

}  // namespace httpsrv::vantoq::httppost::basic
