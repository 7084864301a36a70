-- A counting loop joining a text and the loop number.
local function run(n)
  local s = ''
  for i = 1, n do s = 'item' .. i end
  return #s
end
print(run(tonumber(arg[1])))
