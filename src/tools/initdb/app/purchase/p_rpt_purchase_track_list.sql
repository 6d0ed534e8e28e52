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
    {{template "bill_run_report_list" .}}
end
