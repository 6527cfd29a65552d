# Sample CoffeeScript for comparing highlighters.
class Store extends Base
  constructor: (@name, @limit = 100) ->
    super()
    @items = []

  add: (item) =>
    throw new Error "full" if @items.length >= @limit
    @items.push item
    this

square = (x) -> x * x
numbers = [1..5]
evens = (n for n in numbers when n % 2 is 0)
text = "total: #{numbers.length}"
###
Block comment
###
store = new Store 'fruit'
store.add('apple').add "pear"
unless store.items.length is 0
  console.log square(3), evens, text, /^a+$/i.test('aaa'), on, off, yes, no
