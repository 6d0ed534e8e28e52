create procedure {{.AppSchemaName}}.p_update_accounting_pureceipt
    @BillID varchar(100)
{{.WithEncryption}}
as
begin
    set nocount on
    -- The accounting rows of one Pureceipt bill, rebuilt as p_update_accounting_delivery does.
    exec {{.AppSchemaName}}.p_update_accounting_delivery @BillID = @BillID, @ModuleID = 'Pureceipt'
end
