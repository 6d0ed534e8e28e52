{{/*
Purchase order tracking: a new query has p_rpt_purchase_track_make make the run's table, then a page
of it is read. The run is made by a procedure of its own so that this one stays short: the engine
compiles a procedure on its first call on each connection, and a further page on a connection the
pool has just opened should not pay for compiling the run.
*/ -}}
create procedure {{.AppSchemaName}}.p_rpt_purchase_track_list
    {{template "purchase_track_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    {{template "purchase_track_fields" .}}
    if @reset = 1
    begin
        exec {{.AppSchemaName}}.p_rpt_purchase_track_make {{template "list_arguments" .}}
            @keywords = @keywords, @bill_code = @bill_code, @date_scope = @date_scope,
            @date_begin = @date_begin, @date_end = @date_end, @suppliers = @suppliers, @provinces = @provinces,
            @cities = @cities, @goodses = @goodses, @brands = @brands, @categories = @categories,
            @years = @years, @seasons = @seasons, @rawoutfields = @rawoutfields, @erp_version = @erp_version
        set @offset = 0
    end
    set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
