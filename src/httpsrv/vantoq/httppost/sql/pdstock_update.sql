update PdStock set {{.Place}}=?,pdtimes=?,PdStock_Date=?,Modi_Operator=?,Modi_OperatorTime=getdate(),Remark=?,[Type]={{.Type}},Modi_Date=getdate()
where PdStockID=?
