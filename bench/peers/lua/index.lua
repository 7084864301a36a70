-- Reads each element of a 10,000-element table of texts, reps times.
local function run(reps)
  local v = {}
  for i = 1, 10000 do v[i] = 'abc' end
  local t = ''
  for r = 1, reps do
    for i = 1, 10000 do t = v[i] end
  end
  return #t
end
print(run(tonumber(arg[1])))
