% Loads the MAT-file written by matfile_test with Octave and compares it with the raw values.
% Called as: octave-cli --norc --quiet check_matfile.m <file.mat> <values.bin>
args = argv();
s = load(args{1});
fid = fopen(args{2}, 'r');
data = reshape(fread(fid, 6, 'single=>single'), 3, 2);
axis_values = fread(fid, 3, 'double=>double');
scale = fread(fid, 1, 'double=>double');
counts = fread(fid, 2, 'uint32=>uint32');
fclose(fid);
function expect(condition, message)
  if ~condition
    printf('check_matfile.m: %s\n', message);
    exit(1);
  end
end
expect(isequal(sort(fieldnames(s)), {'While'; 'chan'}), 'variables');
c = s.chan;
expect(isequal(fieldnames(c)', {'data', 'axis', 'units', 'description', 'one', 'empty', 'accent', 'wide', ...
                                'flag', 'scale', 'counts', 'cfg'}), 'fields');
expect(isa(c.data, 'single') && isequal(size(c.data), [3 2]), 'data class or size');
expect(isequal(typecast(c.data(:), 'uint32'), typecast(data(:), 'uint32')), 'data bits');
expect(isequal(typecast(c.axis(:), 'uint64'), typecast(axis_values, 'uint64')), 'axis bits');
expect(strcmp(c.units, 'bar'), 'units');
expect(isempty(c.description) && ischar(c.description), 'description');
expect(strcmp(c.one, 'x') && strcmp(c.empty, '-'), 'one, empty');
% Octave holds text as UTF-8: "été €".
expect(isequal(double(c.accent), [195 169 116 195 169 32 226 130 172]), 'accent');
expect(isa(c.flag, 'uint8') && c.flag == 200, 'flag');
expect(isequal(typecast(c.scale, 'uint64'), typecast(scale, 'uint64')), 'scale bits');
expect(isa(c.counts, 'uint32') && isequal(c.counts, counts), 'counts');
expect(c.cfg.value == 1.5 && strcmp(c.cfg.name, 'n'), 'cfg');
expect(isequal(size(s.While.empty_matrix), [0 1]), 'empty matrix');
printf('octave: ok\n');
