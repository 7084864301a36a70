-- Calls a function with one argument that does nothing, n times.
local function noop(x) end
local function run(n)
  for i = 1, n do noop(1) end
  return n
end
print(run(tonumber(arg[1])))
