create procedure {{.AppSchemaName}}.p_update_accounting_sorting
    @BillID varchar(100)
{{.WithEncryption}}
as
begin
    set nocount on
    -- The accounting rows of one Sorting bill, rebuilt as p_update_accounting_delivery does.
    exec {{.AppSchemaName}}.p_update_accounting_delivery @BillID = @BillID, @ModuleID = 'Sorting'
end
