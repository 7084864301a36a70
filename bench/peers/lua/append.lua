-- Grows a text to 100,000 characters one character at a time, reps times.
local function run(reps)
  local s = ''
  for r = 1, reps do
    s = ''
    for i = 1, 100000 do s = s .. 'x' end
  end
  return #s
end
print(run(tonumber(arg[1])))
