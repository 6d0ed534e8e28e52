create procedure {{.AppSchemaName}}.p_shop_saletarget
    @shop_id varchar(100) = '',
    @shop_ids varchar(100) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @target decimal(18, 2) output
{{.WithEncryption}}
as
begin
    -- Kept for callers of the ERP's own name; no report reads it, so every target is 0.
    set nocount on
    set @target = 0
end
