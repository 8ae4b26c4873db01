% Loads the MAT-files written by the data-file writer tests with Octave.
% Called as: octave-cli --norc --quiet check_writers.m <mode> <file.mat> <folder of dumps> [names]
% Modes: export (names: the variables, comma separated), atimat (names: the signals).
args = argv();
mode = args{1};
s = load(args{2});
folder = args{3};
names = {};
if numel(args) > 3 && ~isempty(args{4})
  names = strsplit(args{4}, ',');
end
function expect(condition, message)
  if ~condition
    printf('check_writers.m: %s\n', message);
    exit(1);
  end
end
function values = dump(folder, name, precision)
  fid = fopen(fullfile(folder, name), 'r');
  values = fread(fid, Inf, precision);
  fclose(fid);
end
if strcmp(mode, 'export')
  expect(isequal(sort(fieldnames(s)), sort(names(:))), 'variables');
  expect(isequal(size(s.engine.pin_offset), [4 1]) && isa(s.engine.pin_offset, 'single'), 'pin_offset 4x1');
  expect(isequal(s.engine.pin_offset, single([0; 0.25; -0.5; 1])), 'pin_offset values');
  expect(isa(s.engine.number_of_cylinders, 'uint32') && s.engine.number_of_cylinders == 4, 'cylinders');
  expect(s.parameters.Ambient_Temp.value == 21.5, 'parameter');
  expect(strcmp(s.V.units, '-') && strcmp(s.V.type, 'VOLUME') && strcmp(s.V.original_name, 'V'), 'V texts');
  expect(strcmp(s.V_ABS.units, 'cm3'), 'V_ABS units');
  angles = dump(folder, 'angles.bin', 'single=>single');
  expect(isequal(typecast(s.V_ABS.axis, 'uint32'), typecast(angles, 'uint32')), 'V_ABS axis');
  cyl = dump(folder, 'cyl.bin', 'single=>single');
  expect(isequal(size(s.Cyl_1.data), [numel(angles) numel(cyl) / numel(angles)]), 'Cyl_1 size');
  expect(isequal(typecast(s.Cyl_1.data(:), 'uint32'), typecast(cyl, 'uint32')), 'Cyl_1 bits');
  expect(isa(s.Cyl_1.offset_config.calc_interval, 'uint32') && s.Cyl_1.offset_config.calc_interval == 11, ...
         'calc_interval');
  expect(strcmp(s.Cyl_1.soc_config.type, 'UNKNOWN'), 'SOC type 6');
  speed = dump(folder, 'speed.bin', 'single=>single');
  expect(isequal(typecast(s.TM_Speed.data, 'uint32'), typecast(speed, 'uint32')), 'TM_Speed bits');
  expect(isa(s.TM_Speed.axis, 'double') && strcmp(s.TM_Speed.axis_type, 'TIME'), 'time axis');
  imep = dump(folder, 'imep.bin', 'single=>single');
  expect(isequal(typecast(s.IMEP.data, 'uint32'), typecast(imep, 'uint32')), 'IMEP bits');
  mfb50 = dump(folder, 'mfb50.bin', 'single=>single');
  expect(isequal(typecast(s.(names{9}).data, 'uint32'), typecast(mfb50, 'uint32')), 'MFB50 bits');
  expect(strncmp(s.header.filename, '/data/run', 9), 'filename');
elseif strcmp(mode, 'atimat')
  expect(isequal(sort(fieldnames(s)), sort([{'header'}, names])'), 'variables');
  expect(s.header.numchannels == numel(names), 'numchannels');
  expect(strcmp(s.header.project, '-') && strcmp(s.header.vehicle, '-'), 'empty texts');
  expect(strcmp(s.header.device.name, 'KordalRT'), 'device');
  for i = 1:numel(names)
    signal = s.(names{i});
    values = dump(folder, [names{i} '.bin'], 'double=>double');
    expect(isequal(typecast(signal.signals.values, 'uint64'), typecast(values, 'uint64')), [names{i} ' values']);
    expect(isequal(size(signal.time), size(values)) && strcmp(signal.timeunit, 'Seconds'), [names{i} ' time']);
    expect(isa(signal.signals.dimensions, 'uint8'), 'dimensions');
  end
else
  expect(false, ['unknown mode ' mode]);
end
