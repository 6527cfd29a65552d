# Sample Ruby for comparing highlighters.
require 'json'
require_relative 'lib/helper'

MAX_ITEMS = 100
RATIO = 1.5e-3
PATTERN = /\A(?<key>\w+)=(?<value>.*)\z/i

module Inventory
  class Error < StandardError; end

  # A store of items by category.
  class Store
    include Enumerable
    attr_reader :name, :items
    attr_accessor :limit

    @@instances = 0

    def initialize(name, limit: MAX_ITEMS)
      @name = name
      @limit = limit
      @items = Hash.new { |h, k| h[k] = [] }
      @@instances += 1
    end

    def add(category, *values, **options)
      raise Error, "store #{name} is full" if size >= @limit
      @items[category.to_sym].concat(values)
      self
    end

    def each(&block)
      @items.each_value { |list| list.each(&block) }
    end

    def size = @items.values.sum(&:size)

    def [](category)
      @items.fetch(category.to_sym) { [] }
    end

    def to_s
      "#<Store #{@name} (#{size}/#{@limit})>"
    end

    def self.instances
      @@instances
    end

    private

    def secret
      :hidden
    end
  end
end

def parse(line)
  if (m = PATTERN.match(line))
    [m[:key], m[:value]]
  else
    nil
  end
end

store = Inventory::Store.new('fruit', limit: 10)
store.add(:fruit, 'apple', "pear", %w[plum fig])
store.add :veg, 'leek'

store.each_with_index do |item, i|
  puts "#{i}: #{item}"
end

numbers = [3, 1, 2].sort.map { |n| n * 2 }.select(&:even?)
hash = { name: 'x', 'key' => 1, nested: { a: [1, 2.5, nil, true, false] } }
symbol = :some_symbol
range = (1..10).step(2).to_a
heredoc = <<~TEXT
  Heredoc with #{numbers.size} numbers
  and "quotes".
TEXT

case numbers.first
when 0..2 then puts 'small'
when Integer
  puts 'other integer'
else
  puts 'unknown'
end

begin
  JSON.parse('{bad')
rescue JSON::ParserError => e
  warn "error: #{e.message}"
ensure
  puts 'done'
end

total = 0
total += 1 while total < 5
total -= 1 until total.zero?
puts total unless total.positive?
lambda_fn = ->(x) { x ** 2 }
proc_fn = proc { |a, b| a + b }
puts lambda_fn.call(3), proc_fn.(1, 2), store.to_s, hash.to_json, symbol, range.inspect, heredoc
puts parse('a=b').inspect, Inventory::Store.instances, RATIO, 0xff, 0b101, 1_000
printf("%05.2f %s\n", 3.14159, 'fmt')
$stdout.puts 'global'
__END__
data after end
