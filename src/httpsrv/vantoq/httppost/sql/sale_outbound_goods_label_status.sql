update l set l.LabelStatus = ?
from dbo.GoodsLabel l
inner join dbo.GoodsLabelBill b on b.LabelNo = l.LabelNo
where b.AccBillNo = ? and b.AccBillType = ?
