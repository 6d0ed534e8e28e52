create procedure {{.AppSchemaName}}.p_goods_picture_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    -- Not passed by the list.
    @material_id varchar(100) = '',
    @version635 bit = 0,
    @webbaseurl varchar(500) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The gallery of the active goods (or of their colours) with each picture's address,
    -- numbered in goods-code order into the report table of the tag; every call returns the
    -- page after @offset. On the ERP generations 635 and 820 the pictures are the server's own
    -- rows, on the others the ERP's GoodsPicture rows.
    set nocount on

    declare @rpt nvarchar(300), @sql nvarchar(max), @from nvarchar(max), @pic nvarchar(200),
        @content varchar(500), @cut int, @barcode2 varchar(100), @list nvarchar(max), @item nvarchar(200),
        @pos int, @own bit

    if @rpttag is null or @rpttag = '' or @rpttag like '%[^0-9A-Za-z_]%'
    begin
        raiserror(N'Rpttag不能包含特殊字符', 16, 1)
        return
    end
    set @rpt = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        if object_id(@rpt, N'U') is not null exec (N'drop table ' + @rpt)
        set @offset = 0
        set @sql = N'create table ' + @rpt + N' (id int identity(1, 1) not null primary key, goods_id varchar(100), '
                 + N'goods_name varchar(100), color_id varchar(100), color_name varchar(100), avatar_url varchar(500))'
        exec sp_executesql @sql

        set @own = case when @erp_version in ('635', '820') then 1 else 0 end
        -- A typed barcode may carry a configured number of extra characters at its end.
        set @barcode = rtrim(isnull(@barcode, ''))
        set @barcode2 = @barcode
        select @content = ltrim(rtrim(content)) from {{.AppSchemaName}}.option_setting
        where id = 'auto_cut_barcode_suffix_length'
        if isnull(@content, '') <> '' and @content not like '%[^0-9]%' and len(@content) < 9
            set @cut = cast(@content as int)
        if @cut > 0 and len(@barcode) > @cut set @barcode2 = left(@barcode, len(@barcode) - @cut)

        if @own = 1 and @out_color = 0
        begin
            set @from = N' from {{.AppSchemaName}}.v_goods v'
            set @sql = N'select rtrim(v.id), rtrim(v.name), null, null, v.avatar_url'
            set @pic = N'v.avatar_url'
        end
        else if @own = 1
        begin
            set @from = N' from {{.AppSchemaName}}.v_goods v'
                      + N' join dbo.vgoodscolor c on c.Goods_No = v.id'
                      + N' left join {{.AppSchemaName}}.goods_color_image i on i.goods_id = v.id and i.color_id = c.ColorID'
            set @sql = N'select rtrim(v.id), rtrim(v.name), c.ColorID, isnull(c.Color, c.ColorID), i.avatar_url'
            set @pic = N'i.avatar_url'
        end
        else if @out_color = 0
        begin
            set @from = N' from {{.AppSchemaName}}.v_goods v'
                      + N' join dbo.GoodsPicture p on p.Goods_No = v.id and isnull(p.ColorID, '''') = '''''
            set @sql = N'select rtrim(v.id), rtrim(v.name), null, null, isnull(p.FilePath + p.FileName, '''')'
            set @pic = N'isnull(p.FilePath + p.FileName, '''')'
        end
        else
        begin
            set @from = N' from {{.AppSchemaName}}.v_goods v'
                      + N' join dbo.GoodsPicture p on p.Goods_No = v.id'
                      + N' join dbo.vgoodscolor c on c.Goods_No = v.id and c.ColorID = p.ColorID'
            set @sql = N'select rtrim(v.id), rtrim(v.name), c.ColorID, isnull(c.Color, c.ColorID), '
                     + N'isnull(p.FilePath + p.FileName, '''')'
            set @pic = N'isnull(p.FilePath + p.FileName, '''')'
        end

        set @sql = N'insert into ' + @rpt + N' (goods_id, goods_name, color_id, color_name, avatar_url) '
                 + @sql + @from + N' where v.state = 1'
        {{- template "list_filter_conditions" .}}
        if isnull(@material_id, '') <> '' set @sql = @sql + N' and v.material_id = @material_id'
        if @barcode <> ''
            set @sql = @sql + N' and (v.barcode in (@barcode, @barcode2) or exists (select 1 from dbo.Barcode b'
                     + N' where b.Goods_No = v.id and b.Barcode in (@barcode, @barcode2)))'
        if @image_state = 1 set @sql = @sql + N' and isnull(' + @pic + N', '''') <> '''''
        else if @image_state = 0 set @sql = @sql + N' and ' + @pic + N' = '''''
        set @sql = @sql + N' order by v.code'
                 + case when @out_color = 1 then N', c.ColorID' else N'' end

        exec sp_executesql @sql,
            N'@material_id varchar(100), @barcode2 varchar(100), {{template "list_filter_declarations" .}}',
            @material_id, @barcode2, {{template "list_filter_arguments" .}}

        exec (N'create index idx_goodsid on ' + @rpt + N' (goods_id)')
        exec (N'create index idx_colorid on ' + @rpt + N' (color_id)')
    end

    if @limit < 0 set @limit = 999999999

    set @sql = N'select top (@limit) t.id rptid, t.id ordidx, t.goods_id id, t.goods_id code, t.goods_name name, '
             + N't.color_id, t.color_name, t.avatar_url from ' + @rpt + N' t where t.id > @offset order by t.id'

    -- The listed columns only, each used as a quoted name; otherwise the gallery's own shape.
    if isnull(@columns, '') <> ''
    begin
        set @list = N''
        set @columns = @columns + ','
        while len(@columns) > 0
        begin
            set @pos = charindex(',', @columns)
            set @item = ltrim(rtrim(replace(left(@columns, @pos - 1), '"', '')))
            set @columns = substring(@columns, @pos + 1, len(@columns))
            if @item <> '' and @item not in ('rptid', 'ordidx') set @list = @list + N', p.' + quotename(@item)
        end
    end
    else
        set @list = N', p.id, p.code, p.name'
                  + case when @out_color = 1 then N', p.color_id, p.color_name' else N'' end
                  + N', p.avatar_url'
    set @sql = N'select p.rptid, p.ordidx' + @list
             + case when isnull(@resdata, '') = '' then N'' else N' into ' + quotename(@resdata) end
             + N' from (' + @sql + N') p'
             + case when isnull(@resdata, '') = '' then N' order by p.rptid' else N'' end

    exec sp_executesql @sql, N'@limit int, @offset int', @limit = @limit, @offset = @offset
end
