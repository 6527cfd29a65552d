-- Sample Lua for comparing highlighters.
local M = {}
local MAX = 100
local ratio = 1.5e-3
local hex = 0xFF

--[[ A block
comment ]]
function M.new(name, limit)
  local self = setmetatable({}, { __index = M })
  self.name = name or "store"
  self.limit = limit or MAX
  self.items = {}
  return self
end

function M:add(item)
  if #self.items >= self.limit then
    error("store " .. self.name .. " is full")
  end
  table.insert(self.items, item)
  return self
end

local function sum(...)
  local total = 0
  for _, v in ipairs({ ... }) do
    total = total + v
  end
  return total
end

local store = M.new("fruit", 10)
store:add("apple"):add('pear')
for i = 1, #store.items do
  print(i, store.items[i])
end
for k, v in pairs({ a = 1, b = 2 }) do
  print(k, v)
end
local s = [[long
string]]
while MAX > 90 do MAX = MAX - 1 end
repeat MAX = MAX + 1 until MAX >= 100
print(sum(1, 2, 3), ratio, hex, s, not nil and true, 10 // 3, 2 ^ 8, "a" ~= "b")
return M
