insert into ShopApplyout (ShopApplyoutID, OrderID, LoadInMode, LoadOutMode, ToutShop, TinShop, Remark,
Esti_Date, Posted, PostUser, Operator, Input_Date, PostedDate)
values (?, ?, ?, ?, ?, ?, ?, {{.Today}}, 1, ?, ?, getdate(), {{.PostedDate}})
